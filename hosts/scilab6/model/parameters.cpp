// The parameters of the model functions (see parameters.h).
#include "model/parameters.h"

#include <utility>

#include "list.hxx"
#include "model/values.h"
#include "state.h"

namespace mvt_scilab6 {

// Holds the extra arguments of model functions by reference counts, one list per role. An entry is
// first split into a name and borrowed values; taking them adds a reference to each, and releasing
// drops it. The vector for a linked routine is worked out at that moment and points into the held
// value, so it must not be used after the release. This global record lasts between calls, while
// ModelEntries serves a single reading of names.
ParameterRecord model_parameters;

const char entry_refusal[] = "A string or a list whose first entry is a string";
const char routine_parameters_refusal[] = "A routine takes one real vector of parameters";
const char released_parameters_refusal[] =
    "Its parameters were released by mvt_washup_sc: register the model again with mvt_setf_sc";

void RoleParameters::take(int role, const Parameters &values) {
  values_[role] = values;
  for (types::InternalType *value : values_[role]) {
    value->IncreaseRef();
  }
  // An empty list stops the test here, so a role without parameters has no vector and is not
  // refused either.
  with_vector_[role] = !values_[role].empty() && parameter_vector(values_[role], &vectors_[role]);
}

void RoleParameters::release() {
  for (int i = 0; i < role_count; ++i) {
    for (types::InternalType *value : values_[i]) {
      // The reference goes first, because killMe frees only a value that nobody holds any more.
      value->DecreaseRef();
      value->killMe();
    }
    values_[i].clear();
    with_vector_[i] = false;
  }
}

void RoleParameters::swap(RoleParameters &other) {
  for (int i = 0; i < role_count; ++i) {
    values_[i].swap(other.values_[i]);
    std::swap(vectors_[i], other.vectors_[i]);
    std::swap(with_vector_[i], other.with_vector_[i]);
  }
}

void ParameterRecord::replace(const Parameters (&parameters)[role_count]) {
  RoleParameters next;  // held before the old ones go: a value may be in both
  for (int i = 0; i < role_count; ++i) {
    next.take(i, parameters[i]);
  }
  // Releases the old values, so the swap leaves next empty: its destructor releases nothing.
  clear();
  swap(next);
  for (bool &released : released_) {
    released = false;
  }
}

void ParameterRecord::clear() {
  for (int i = 0; i < role_count; ++i) {
    // The old flag is kept because a second clear finds the lists already empty.
    released_[i] = released_[i] || !parameters(static_cast<Role>(i)).empty();
  }
  release();
}

void ModelEntries::forget() {
  release();
  for (std::wstring &name : names_) {
    name.clear();
  }
}

int ModelEntries::read(types::InternalType *names) {
  forget();
  if (names != nullptr && names->getType() == types::InternalType::ScilabList &&
      names->getAs<types::List>()->getSize() == role_count) {
    auto *entries = names->getAs<types::List>();
    for (int i = 0; i < role_count; ++i) {
      Parameters parameters;
      if (!split_entry(entries->get(i), &names_[i], &parameters)) {
        // A bad third entry (i = 2) drops the two already held and returns 3.
        forget();
        return i + 1;
      }
      take(i, parameters);
    }
    return -1;
  }
  if (names == nullptr || !names->isString() ||
      names->getAs<types::String>()->getSize() != role_count) {
    return 0;
  }
  types::String *strings = names->getAs<types::String>();
  for (int i = 0; i < role_count; ++i) {
    names_[i] = strings->get(i);
  }
  return -1;
}

bool parameter_vector(const Parameters &parameters, ParameterVector *vector) {
  types::Double *values = parameters.size() == 1 ? real_matrix(parameters[0]) : nullptr;
  // 1x3 and 3x1 pass with count 3, 2x2 fails, and an empty matrix passes with count 0.
  if (values == nullptr || (values->getRows() > 1 && values->getCols() > 1)) {
    return false;
  }
  vector->values = values->get();
  vector->count = values->getSize();
  return true;
}

bool split_entry(types::InternalType *entry, std::wstring *name, Parameters *parameters) {
  parameters->clear();
  if (types::String *text = single_string(entry)) {
    *name = text->get(0);
    return true;
  }
  if (entry == nullptr || entry->getType() != types::InternalType::ScilabList) {
    return false;  // a tlist or mlist is a value of its own
  }
  auto *list = entry->getAs<types::List>();
  types::String *text = list->getSize() > 0 ? single_string(list->get(0)) : nullptr;
  if (text == nullptr) {
    return false;
  }
  *name = text->get(0);
  // Entry 0 is the name, so list("f", 5, 7) gives two parameters.
  for (int i = 1; i < list->getSize(); ++i) {
    parameters->push_back(list->get(i));
  }
  return true;
}

}  // namespace mvt_scilab6
