// The host's tables, which the toolbox's macros ask for rather than hold
// them again: mvt_model_sc([], table).
//
//   roles = mvt_model_sc([], "roles")
//     a struct of 1 x R rows, one column per role in the order of
//     mvt_setf_sc: name ("L", "L_u", ...), with_u (whether the role takes
//     a control), rows and cols (the output's shape: "1", "N" one per
//     state, "C" one per control), what (the role in words).
//   names = mvt_model_sc([], "statuses")   the interior point's statuses
//   names = mvt_model_sc([], "failures")   the kinds of a model failure
//   names = mvt_model_sc([], "gateways")   the host's functions
//     a 1 x n row of strings, in the order of their C++ lists.
//
// The tables only read what the host was built with, so they may be asked
// for at any time, from a model function too.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bool.hxx"
#include "double.hxx"
#include "failure_kinds.h"
#include "gateways.h"
#include "gateways/host_functions.h"
#include "interior_point.h"
#include "model/text.h"
#include "role_table.h"
#include "string.hxx"
#include "struct.hxx"
extern "C" {
#include "Scierror.h"
#include "api_scilab.h"
}

namespace mvt_scilab6 {
namespace {

const char fname[] = "mvt_model_sc";

std::wstring wide(const char *text) { return from_utf8(text, std::strlen(text)); }

types::String *row_of(const std::vector<std::wstring> &texts) {
  auto *row = new types::String(1, static_cast<int>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    row->set(static_cast<int>(i), texts[i].c_str());
  }
  return row;
}

template <std::size_t Count>
types::String *row_of(const char *const (&texts)[Count]) {
  std::vector<std::wstring> wide_texts;
  for (const char *text : texts) {
    wide_texts.push_back(wide(text));
  }
  return row_of(wide_texts);
}

const wchar_t *extent_name(mvt::Extent extent) {
  return extent == mvt::Extent::one ? L"1" : extent == mvt::Extent::states ? L"N" : L"C";
}

types::Struct *roles() {
  std::vector<std::wstring> names;
  std::vector<std::wstring> rows;
  std::vector<std::wstring> cols;
  std::vector<std::wstring> what;
  auto *with_u = new types::Bool(1, mvt::role_count);
  for (int i = 0; i < mvt::role_count; ++i) {
    const mvt::RoleFacts &facts = mvt::role_table[i];
    names.push_back(wide(facts.name));
    rows.emplace_back(extent_name(facts.rows));
    cols.emplace_back(extent_name(facts.cols));
    what.push_back(wide(facts.what));
    with_u->set(i, facts.takes_control ? 1 : 0);
  }
  auto *table = new types::Struct(1, 1);
  const auto field = [table](const wchar_t *name, types::InternalType *value) {
    table->addField(name);
    table->get(0)->set(name, value);
  };
  field(L"name", row_of(names));
  field(L"with_u", with_u);
  field(L"rows", row_of(rows));
  field(L"cols", row_of(cols));
  field(L"what", row_of(what));
  return table;
}

struct Table {
  const char *name;
  types::InternalType *(*make)();
};

const Table tables[] = {
    {"roles", [] { return static_cast<types::InternalType *>(roles()); }},
    {"statuses", [] { return static_cast<types::InternalType *>(row_of(mvt::ipm::status_names)); }},
    {"failures",
     [] { return static_cast<types::InternalType *>(row_of(mvt::failure_kind_names)); }},
    {"gateways", [] { return static_cast<types::InternalType *>(row_of(mvt::gateway_functions)); }},
};

std::string table_list() {
  std::string list;
  const int count = static_cast<int>(std::size(tables));
  for (int i = 0; i < count; ++i) {
    list += i == 0 ? "" : i + 1 < count ? ", " : " or ";
    list += std::string("\"") + tables[i].name + "\"";
  }
  return list;
}

}  // namespace

bool is_table_request(int nin, scilabVar *in) {
  if (nin != 2) {
    return false;
  }
  auto *first = reinterpret_cast<types::InternalType *>(in[0]);
  return first->isDouble() && first->getAs<types::Double>()->getSize() == 0;
}

int table_request(scilabVar *in, int nout, scilabVar *out) {
  if (nout > 1) {
    Scierror(999, "%s: Wrong number of output argument(s): %d expected.\n", fname, 1);
    return STATUS_ERROR;
  }
  auto *asked = reinterpret_cast<types::InternalType *>(in[1]);
  if (asked->isString() && asked->getAs<types::String>()->getSize() == 1) {
    const std::wstring name = asked->getAs<types::String>()->get(0);
    for (const Table &table : tables) {
      if (same_text(name.c_str(), wide(table.name).c_str())) {
        out[0] = reinterpret_cast<scilabVar>(table.make());
        return STATUS_OK;
      }
    }
  }
  Scierror(999, "%s: Wrong value for input argument #%d: %s expected.\n", fname, 2,
           table_list().c_str());
  return STATUS_ERROR;
}

}  // namespace mvt_scilab6
