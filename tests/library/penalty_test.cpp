// The augmented-Lagrangian penalty added to the running and final costs and
// to their state gradients, observed through mvt_J_sc on a model whose next
// state is the control: x_{k+1} = u_k places any state at the step under
// test, and the gradient with respect to u_k is then the penalised state
// gradient at step k + 1.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/calls.h"

namespace mvt::test {
namespace {

struct PenaltyCase {
  const char *name;
  Vector x;  // the state at the step under test
  Vector inf;
  Vector sup;
  Vector alpha;
  Vector p;
  double c;
  double user_cost;
  Vector user_gradient;
  // Worked out by hand: d = (x - sup)/alpha + p/c, e = (inf - x)/alpha +
  // p'/c; cost + c/2 (d+^2 + e+^2), gradient + c d+/alpha - c e+/alpha.
  double cost;
  Vector gradient;
};

const PenaltyCase penalty_cases[] = {
    // d = 2, e = -3: 5 + 4; 0 + 2*2/1
    {"upper_violated", {3}, {0}, {1}, {1}, {0, 0}, 2, 5, {0}, 9, {4}},
    // d = -4, e = 2 + 1/2 = 2.5: 6.25; -(2*2.5)/0.5
    {"lower_violated_scaled", {-1}, {0}, {1}, {0.5}, {0, 1}, 2, 0, {0}, 6.25, {-10}},
    // d = -0.25 + 0.5 = 0.25 active inside the bound: 0.5*0.0625; 0.25
    {"multiplier_inside_bound", {0.75}, {0}, {1}, {1}, {0.5, 0}, 1, 0, {0}, 0.03125, {0.25}},
    // d = 0 exactly adds nothing
    {"on_upper_bound", {1}, {0}, {1}, {1}, {0, 0}, 2, 7, {3}, 7, {3}},
    {"strictly_inside", {0.5}, {0}, {1}, {1}, {0, 0}, 2, 7, {3}, 7, {3}},
    // d = e = 0.5: both terms, 0.25 + 0.25; 1 - 1
    {"crossed_bounds", {0.5}, {1}, {0}, {1}, {0, 0}, 2, 0, {0}, 0.5, {0}},
    // c = 0, p = 0: d = 2 + 0/0 is NaN, nothing added
    {"nan_from_zero_coefficient", {3}, {0}, {1}, {1}, {0, 0}, 0, 5, {0}, 5, {0}},
    // only state 2 is below its bound: e = 1/0.5 = 2, cost 4 + 4, res[2] 3 - 8
    {"three_states_one_below",
     {0.5, 0.2, -1},
     {0, 0, 0},
     {1, 1, 1},
     {1, 2, 0.5},
     {0, 0, 0, 0, 0, 0},
     2,
     4,
     {1, 2, 3},
     8,
     {1, 2, -5}},
};

enum class Term { running, final };

struct PenaltyParam {
  PenaltyCase example;
  Term term;
};

void PrintTo(const PenaltyParam &param, std::ostream *out) {
  *out << param.example.name << (param.term == Term::running ? " running" : " final");
}

std::vector<PenaltyParam> penalty_params() {
  std::vector<PenaltyParam> params;
  for (const PenaltyCase &example : penalty_cases) {
    params.push_back({example, Term::running});
    params.push_back({example, Term::final});
  }
  return params;
}

// x_{k+1} = u_k; the user's values are those of the example at step `step`
// of the chosen term and 0 everywhere else.
Model pass_through_model(const PenaltyCase &example, Term term, int step) {
  const int n = static_cast<int>(example.x.size());
  Vector zeros(n, 0.0);
  Model m;
  m.n = n;
  m.c = n;
  m.f = [](const Vector &u, const Vector &, int) { return u; };
  m.f_x = [n](const Vector &, const Vector &, int) {
    return Vector(static_cast<std::size_t>(n) * n, 0.0);
  };
  m.f_u = [n](const Vector &, const Vector &, int) {
    Vector identity(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
      identity[i + n * i] = 1.0;
    }
    return identity;
  };
  const bool running = term == Term::running;
  m.L = [=](const Vector &, const Vector &, int k) {
    return running && k == step ? example.user_cost : 0.0;
  };
  m.L_u = [zeros](const Vector &, const Vector &, int) { return zeros; };
  m.L_x = [=](const Vector &, const Vector &, int k) {
    return running && k == step ? example.user_gradient : zeros;
  };
  m.phi = [=](const Vector &, int) { return running ? 0.0 : example.user_cost; };
  m.phi_x = [=](const Vector &, int) { return running ? zeros : example.user_gradient; };
  return m;
}

// The running term is observed at step 1 of T = 2 (the backward step
// k = 1 gives lambda_1 = l_1), the final term at step 1 of T = 1.  All the
// other steps hold x = 0 within wide bounds, where nothing is added.
Problem problem_placing(const PenaltyCase &example, Term term) {
  const int n = static_cast<int>(example.x.size());
  Problem pb;
  pb.n = n;
  pb.c = n;
  pb.t = term == Term::running ? 2 : 1;
  pb.cmdt.assign(static_cast<std::size_t>(n) * pb.t, 0.0);
  std::copy(example.x.begin(), example.x.end(), pb.cmdt.begin());  // x_1 = u_0
  pb.init_etat.assign(n, 0.0);
  widen_bounds(pb);
  std::copy(example.inf.begin(), example.inf.end(), pb.etatinf.begin() + n);  // column 1
  std::copy(example.sup.begin(), example.sup.end(), pb.etatsup.begin() + n);
  pb.alpha = example.alpha;
  pb.p = example.p;
  pb.penalty = example.c;
  return pb;
}

class PenaltyTest : public LibraryTest, public ::testing::WithParamInterface<PenaltyParam> {};

TEST_P(PenaltyTest, CostAndStateGradientGainExactlyThePenaltyTerms) {
  const PenaltyCase &example = GetParam().example;
  const Term term = GetParam().term;
  use_model(pass_through_model(example, term, 1));
  const Problem pb = problem_placing(example, term);

  const CallResult result = evaluate(pb);

  ASSERT_FALSE(result.error) << result.error->message;
  ASSERT_EQ(result.outputs.size(), 3U);
  EXPECT_EQ(column_of(result.outputs[2].values, pb.n, 1), example.x);
  EXPECT_DOUBLE_EQ(result.outputs[0].values[0], example.cost);
  const Vector gradient_at_step_0 = column_of(result.outputs[1].values, pb.c, 0);
  for (std::size_t i = 0; i < example.gradient.size(); ++i) {
    EXPECT_DOUBLE_EQ(gradient_at_step_0[i], example.gradient[i]) << "state " << i;
  }
}

// A NaN state makes its own penalty, and so the cost and its gradient
// component, NaN, in the running and in the final term: it must never look
// cheaper than a state inside its bounds.
class NanStateTest : public LibraryTest {};

TEST_F(NanStateTest, MakesCostAndItsGradientComponentNan) {
  const double nan = std::nan("");
  const PenaltyCase example{"nan_state", {nan}, {0}, {1}, {1}, {0, 0}, 2, 0, {1}, nan, {nan}};
  for (const Term term : {Term::running, Term::final}) {
    use_model(pass_through_model(example, term, 1));
    const Problem pb = problem_placing(example, term);

    const CallResult result = evaluate(pb);

    ASSERT_FALSE(result.error) << result.error->message;
    EXPECT_TRUE(std::isnan(result.outputs[0].values[0]));
    const Vector gradient_at_step_0 = column_of(result.outputs[1].values, pb.c, 0);
    EXPECT_TRUE(std::isnan(gradient_at_step_0[0]));
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, PenaltyTest, ::testing::ValuesIn(penalty_params()),
                         [](const ::testing::TestParamInfo<PenaltyParam> &info) {
                           return std::string(info.param.example.name) +
                                  (info.param.term == Term::running ? "_running" : "_final");
                         });

}  // namespace
}  // namespace mvt::test
