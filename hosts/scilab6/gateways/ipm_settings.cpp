// The settings of mvt_ipm_sc, read field by field (see ipm_settings.h).
// mvt_solve_sc checks its options once, before anything runs, and hands
// mvt_ipm_sc settings made of them; these checks keep a direct call of
// mvt_ipm_sc, a documented building block, from reaching the solver with
// values it cannot take.
#include "gateways/ipm_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include "bool.hxx"
#include "list.hxx"
#include "model/text.h"
#include "model/values.h"
#include "struct.hxx"
extern "C" {
#include "Scierror.h"
}

namespace mvt_scilab6 {
namespace {

// The fields, in the order in which they are read.
const wchar_t *const fields[] = {L"umin",    L"umax",    L"tol",    L"max_iter",
                                 L"hessian", L"display", L"output", L"stall"};
// The fields that may be left out, with their defaults.
const wchar_t *const optional_fields[] = {L"vectorized"};

class Reader {
 public:
  Reader(const char *fname, int position, types::SingleStruct *settings)
      : fname_(fname), position_(position), settings_(settings) {}

  // Refused: a field that is none of the settings, or one missing.
  bool fields_known() {
    const wchar_t *unknown = nullptr;
    int first = 0;
    for (const auto &field : settings_->getFields()) {
      bool known = false;
      for (const wchar_t *name : fields) {
        known = known || same_text(field.first.c_str(), name);
      }
      for (const wchar_t *name : optional_fields) {
        known = known || same_text(field.first.c_str(), name);
      }
      if (!known && (unknown == nullptr || field.second < first)) {
        unknown = field.first.c_str();
        first = field.second;
      }
    }
    if (unknown != nullptr) {
      Scierror(999, "%s: Wrong value for input argument #%d: Unknown field settings.%ls.\n", fname_,
               position_, unknown);
      return false;
    }
    const auto *const missing =
        std::find_if(std::begin(fields), std::end(fields),
                     [this](const wchar_t *name) { return !settings_->exists(name); });
    if (missing != std::end(fields)) {
      Scierror(999, "%s: Wrong value for input argument #%d: A field settings.%ls expected.\n",
               fname_, position_, *missing);
      return false;
    }
    return true;
  }

  bool matrix(const wchar_t *name, int rows, int cols, std::vector<double> *to) {
    types::Double *m = real_matrix(settings_->get(name));
    if (m == nullptr) {
      return refuse("type", name, "A real matrix");
    }
    if (m->getRows() != rows || m->getCols() != cols) {
      char what[80];
      std::snprintf(what, sizeof what, "A %d-by-%d matrix", rows, cols);
      return refuse("size", name, what);
    }
    to->assign(m->get(), m->get() + m->getSize());
    return true;
  }

  bool number(const wchar_t *name, double *to) {
    types::Double *m = real_matrix(settings_->get(name));
    if (m == nullptr || m->getSize() != 1) {
      return refuse("type", name, "A real number");
    }
    *to = m->get(0);
    return true;
  }

  // The whole string, in ASCII (no accepted value has another character),
  // or false with the error raised.
  bool text(const wchar_t *name, std::string *to) {
    types::String *s = single_string(settings_->get(name));
    if (s == nullptr) {
      return refuse("type", name, "A string");
    }
    to->clear();
    for (const wchar_t *c = s->get(0); *c != L'\0'; ++c) {
      // Any other character makes it no accepted value.
      to->push_back(*c > 0 && *c < 128 ? static_cast<char>(*c) : '\x7f');
    }
    return true;
  }

  // %t or %f; absent, the default.
  bool boolean(const wchar_t *name, bool *to) {
    if (!settings_->exists(name)) {
      return true;
    }
    types::InternalType *v = settings_->get(name);
    if (v == nullptr || !v->isBool() || v->getAs<types::Bool>()->getSize() != 1) {
      return refuse("type", name, "A boolean");
    }
    *to = v->getAs<types::Bool>()->get(0) != 0;
    return true;
  }

  // A Scilab function, or [] (null).
  bool function(const wchar_t *name, types::Callable **to) {
    types::InternalType *v = settings_->get(name);
    if (v != nullptr && v->isCallable()) {
      *to = v->getAs<types::Callable>();
      return true;
    }
    if (v != nullptr && v->isDouble() && v->getAs<types::Double>()->getSize() == 0) {
      *to = nullptr;
      return true;
    }
    return refuse("type", name, "A Scilab function or []");
  }

  // A Scilab function, list(f, data) with f a Scilab function, or [].
  bool function_with_data(const wchar_t *name, types::Callable **to, types::InternalType **data) {
    types::InternalType *v = settings_->get(name);
    *data = nullptr;
    if (v != nullptr && v->getType() == types::InternalType::ScilabList &&
        v->getAs<types::List>()->getSize() == 2 && v->getAs<types::List>()->get(0)->isCallable()) {
      *to = v->getAs<types::List>()->get(0)->getAs<types::Callable>();
      *data = v->getAs<types::List>()->get(1);
      return true;
    }
    return function(name, to);
  }

  bool refuse(const char *wrong, const wchar_t *name, const char *what) {
    Scierror(999, "%s: Wrong %s for field settings.%ls: %s expected.\n", fname_, wrong, name, what);
    return false;
  }

 private:
  const char *fname_;
  int position_;
  types::SingleStruct *settings_;
};

}  // namespace

bool read_ipm_settings(const char *fname, int position, types::InternalType *given, int controls,
                       int steps, IpmSettings *to) {
  if (given == nullptr || !given->isStruct() || given->getAs<types::Struct>()->getSize() != 1) {
    Scierror(999, "%s: Wrong type for input argument #%d: A structure expected.\n", fname,
             position);
    return false;
  }
  Reader read(fname, position, given->getAs<types::Struct>()->get(0));
  if (!read.fields_known() || !read.matrix(L"umin", controls, steps, &to->control_lower) ||
      !read.matrix(L"umax", controls, steps, &to->control_upper)) {
    return false;
  }
  double tol = 0.0;
  if (!read.number(L"tol", &tol)) {
    return false;
  }
  if (!(tol > 0.0 && tol < std::numeric_limits<double>::infinity())) {
    return read.refuse("value", L"tol", "A positive finite tolerance");
  }
  double iterations = 0.0;
  if (!read.number(L"max_iter", &iterations)) {
    return false;
  }
  if (!(iterations >= 0.0 && iterations < std::numeric_limits<double>::infinity()) ||
      iterations != std::floor(iterations)) {
    return read.refuse("value", L"max_iter", "A non-negative integer");
  }
  std::string hessian;
  if (!read.text(L"hessian", &hessian)) {
    return false;
  }
  if (!mvt::ipm::hessian_mode_from_name(hessian, &to->options.hessian)) {
    return read.refuse("value", L"hessian",
                       "\"differences\", \"bfgs\", \"bfgs-then-differences\" or \"automatic\"");
  }
  std::string display;
  if (!read.text(L"display", &display)) {
    return false;
  }
  if (display != "off" && display != "final" && display != "iter") {
    return read.refuse("value", L"display", "\"off\", \"final\" or \"iter\"");
  }
  if (!read.function_with_data(L"output", &to->output, &to->output_data) ||
      !read.function(L"stall", &to->stall) || !read.boolean(L"vectorized", &to->vectorized)) {
    return false;
  }
  to->options.tol = tol;
  // More iterations than an int holds are as many as no solve reaches.
  to->options.max_iterations =
      static_cast<int>(std::fmin(iterations, static_cast<double>(std::numeric_limits<int>::max())));
  // "final" prints nothing here: the caller words the stopping sentence.
  to->print_iterations = display == "iter";
  return true;
}

}  // namespace mvt_scilab6
