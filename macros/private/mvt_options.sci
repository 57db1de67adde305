// What the option tables of the toolbox's functions share
// (mvt_solve_option_table in mvt_solve_options.sci, mvt_check_option_table
// in mvt_check_options.sci): the ranges of numbers and the check of the
// kinds of option that every table may use.  Each function checks its own
// kinds besides (the control bounds of mvt_solve_sc, the steps of
// mvt_check_sc, ...), and tools/option-table.py writes the option list of
// each help page from its table and these ranges.

// The ranges of numbers: name and the words of the error (and of the help
// pages) for a value outside it.
function r = mvt_option_ranges()
    r = [
        "positive", "A positive number"
        "positive_count", "A positive integer"
        "count", "A non-negative integer"
        "fraction", "A number in [0, 1)"
        "open_fraction", "A number between 0 and 1"
        "above_1", "A number greater than 1"
        "positive_or_inf", "A positive number or %inf"
        "pairs", "An integer from 1 to 100 or []"
    ];
endfunction

// Whether the real number v lies in the range named range.
function ok = mvt_option_in_range(range, v)
    select range
    case "positive" then
        ok = mvt_is_positive(v);
    case "positive_count" then
        ok = mvt_is_positive_count(v);
    case "count" then
        ok = mvt_is_count(v);
    case "fraction" then
        ok = v >= 0 & v < 1;
    case "open_fraction" then
        ok = v > 0 & v < 1;
    case "above_1" then
        ok = v > 1 & v < %inf;
    case "positive_or_inf" then
        ok = v > 0;
    case "pairs" then
        ok = v >= 1 & v <= 100 & v == round(v);
    end
endfunction

// A field that must be one of the strings accepted.
function mvt_option_string_field(fname, opts, field, accepted)
    if type(opts(field)) <> 10 | size(opts(field), "*") <> 1 then
        mvt_type_error(fname, field, "A string");
    end
    if ~or(opts(field) == accepted) then
        quoted = """" + accepted + """";
        mvt_field_error(fname, field, strcat(quoted(1:$-1), ", ") + " or " + quoted($));
    end
endfunction

// The check of the option field of opts by the kinds that every table may
// use, accepts the words of its row (a row of strings):
//   "number"          a real number within each range of accepts, in
//                     turn (mvt_option_ranges),
//   "number or []"    the same, or [],
//   "choice"          one of the strings of accepts,
//   "choice or []"    the same, or [],
//   "boolean", "function or []".
// An error in fname's name when the value is not of its kind; checked is
// %f for a kind not among these, which the function's own check takes.
function checked = mvt_option_check(fname, opts, field, kind, accepts)
    checked = or(kind == ["number", "number or []", "choice", "choice or []", "boolean", "function or []"]);
    if ~checked | (or(kind == ["number or []", "choice or []", "function or []"]) & isequal(opts(field), [])) then
        return
    end
    if or(kind == ["number", "number or []"]) then
        ranges = mvt_option_ranges();
        for range = accepts
            what = ranges(ranges(:, 1) == range, 2);
            v = mvt_real_field(fname, opts, field, "A real number");
            if size(v, "*") <> 1 | ~mvt_option_in_range(range, v) then
                mvt_field_error(fname, field, what);
            end
        end
    elseif or(kind == ["choice", "choice or []"]) then
        mvt_option_string_field(fname, opts, field, accepts);
    elseif kind == "boolean" then
        mvt_boolean_field(fname, opts, field);
    elseif type(opts(field)) <> 13 then
        mvt_type_error(fname, field, "A Scilab function or []");
    end
endfunction

// "opts.a", "opts.a and opts.b", "opts.a, opts.b and opts.c".
function text = mvt_option_field_list(fields)
    quoted = "opts." + matrix(fields, 1, -1);
    text = quoted($);
    if size(quoted, "*") > 1 then
        text = strcat(quoted(1:$-1), ", ") + " and " + text;
    end
endfunction
