// The Linux and the Windows builds must compute the same bits.  For a fixed
// set of problems, a run with MVT_RESULTS_WRITE=<file> writes FI, grd, etat
// and Th, each value with 17 significant digits and its bit pattern; a run
// with MVT_RESULTS_COMPARE=<file> computes them again and requires the same
// bit patterns.  The model uses only additions and multiplications, so that
// no mathematics library of either platform enters the results.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

// f_j = x_j + 0.3 x_{j+1}^2 - 0.2 x_j x_{j+2} + sum_i b_ji u_i + 0.05 u_0 x_j,
// L = 0.5 |u|^2 + 0.25 (1 + k/8) |x|^2, phi = sum_j (x_j - 0.5)^2 x_j.
Model polynomial_model(int n, int c) {
  Model m;
  m.n = n;
  m.c = c;
  const auto gain = [c](int j, int i) { return i == j % c ? 0.4 : 0.07 * (i + 1) - 0.03 * j; };
  m.f = [n, c, gain](const Vector &u, const Vector &x, int) {
    Vector next(n);
    for (int j = 0; j < n; ++j) {
      const double a = x[(j + 1) % n];
      const double b = x[(j + 2) % n];
      next[j] = x[j] + 0.3 * a * a - 0.2 * x[j] * b + 0.05 * u[0] * x[j];
      for (int i = 0; i < c; ++i) {
        next[j] += gain(j, i) * u[i];
      }
    }
    return next;
  };
  m.f_x = [n](const Vector &u, const Vector &x, int) {
    Vector a(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j) {
      const int j1 = (j + 1) % n;
      const int j2 = (j + 2) % n;
      a[j + n * j] += 1.0 - 0.2 * x[j2] + 0.05 * u[0];
      a[j + n * j1] += 0.6 * x[j1];
      a[j + n * j2] += -0.2 * x[j];
    }
    return a;
  };
  m.f_u = [n, c, gain](const Vector &, const Vector &x, int) {
    Vector b(static_cast<std::size_t>(n) * c, 0.0);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < c; ++i) {
        b[j + n * i] = gain(j, i) + (i == 0 ? 0.05 * x[j] : 0.0);
      }
    }
    return b;
  };
  m.L = [](const Vector &u, const Vector &x, int k) {
    double sum = 0.0;
    for (double v : u) {
      sum += 0.5 * v * v;
    }
    for (double v : x) {
      sum += 0.25 * (1 + k / 8.0) * v * v;
    }
    return sum;
  };
  m.L_u = [](const Vector &u, const Vector &, int) { return u; };
  m.L_x = [](const Vector &, const Vector &x, int k) {
    Vector g(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
      g[j] = 0.5 * (1 + k / 8.0) * x[j];
    }
    return g;
  };
  m.phi = [](const Vector &x, int) {
    double sum = 0.0;
    for (double v : x) {
      sum += (v - 0.5) * (v - 0.5) * v;
    }
    return sum;
  };
  m.phi_x = [](const Vector &x, int) {
    Vector g(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
      g[j] = 3 * x[j] * x[j] - 2 * x[j] + 0.25;
    }
    return g;
  };
  return m;
}

// Problems from formulas only: the same data on every platform.  The bounds
// are tight enough that some penalty terms are active.
Problem fixed_problem(const Shape &s) {
  Problem pb;
  pb.n = s.n;
  pb.c = s.c;
  pb.t = s.t;
  pb.penalty = 3.5;
  for (int q = 0; q < s.c * s.t; ++q) {
    pb.cmdt.push_back(0.1 * ((q * 7) % 11) - 0.45);
  }
  for (int j = 0; j < s.n; ++j) {
    pb.init_etat.push_back(0.2 + 0.15 * j);
    pb.alpha.push_back(1.0 + 0.5 * j);
  }
  for (int q = 0; q < s.n * (s.t + 1); ++q) {
    pb.etatinf.push_back(-0.1 - 0.02 * (q % 5));
    pb.etatsup.push_back(0.35 + 0.03 * (q % 7));
  }
  for (int q = 0; q < 2 * s.n; ++q) {
    pb.p.push_back(0.125 * (q % 3));
  }
  return pb;
}

const Shape fixed_sizes[] = {{1, 1, 0}, {1, 1, 1}, {2, 1, 3}, {3, 2, 7}, {4, 3, 12}, {9, 2, 5}};

void write_values(std::ostream &out, const std::string &label, const Value &value) {
  for (std::size_t i = 0; i < value.values.size(); ++i) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value.values[i], sizeof bits);
    char line[128];
    std::snprintf(line, sizeof line, "%s %zu %.17g %016" PRIx64 "\n", label.c_str(), i,
                  value.values[i], bits);
    out << line;
  }
}

// The results of every fixed problem, one line per value.
std::string results_of_fixed_problems() {
  std::ostringstream out;
  for (const Shape &s : fixed_sizes) {
    const Model model = polynomial_model(s.n, s.c);
    install(model);
    const Problem pb = fixed_problem(s);
    const CallResult j = evaluate(pb);
    const CallResult t = bound_values(pb);
    EXPECT_EQ(j.outputs.size(), 3U);
    EXPECT_EQ(t.outputs.size(), 2U);
    if (j.outputs.size() != 3 || t.outputs.size() != 2) {
      continue;
    }
    const std::string tag =
        std::to_string(s.n) + "x" + std::to_string(s.c) + "x" + std::to_string(s.t) + " ";
    write_values(out, tag + "FI", j.outputs[0]);
    write_values(out, tag + "grd", j.outputs[1]);
    write_values(out, tag + "etat", j.outputs[2]);
    write_values(out, tag + "Th", t.outputs[0]);
  }
  return out.str();
}

std::string read_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using CrossBuildTest = LibraryTest;

TEST_F(CrossBuildTest, ResultsAreTheSameBitsOnEveryBuild) {
  const char *write_to = std::getenv("MVT_RESULTS_WRITE");
  const char *compare_with = std::getenv("MVT_RESULTS_COMPARE");
  if (write_to == nullptr && compare_with == nullptr) {
    GTEST_SKIP() << "set MVT_RESULTS_WRITE or MVT_RESULTS_COMPARE to a file";
  }
  const std::string results = results_of_fixed_problems();
  ASSERT_FALSE(results.empty());
  if (write_to != nullptr) {
    std::ofstream(write_to, std::ios::binary) << results;
  }
  if (compare_with != nullptr) {
    const std::string other = read_file(compare_with);
    ASSERT_FALSE(other.empty()) << "no results in " << compare_with;
    EXPECT_EQ(results, other);
  }
}

}  // namespace
}  // namespace mvt::test
