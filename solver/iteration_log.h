// What a solve tells: the progress lines of Options::log (IPOPT's columns),
// the message of its result, and the result's point and multipliers in
// the problem's (u, x) arrays.
#ifndef MVT_IPM_ITERATION_LOG_H
#define MVT_IPM_ITERATION_LOG_H

#include <string>

#include "iterate.h"
#include "types.h"

namespace mvt::ipm {

// The header of the progress lines, and the line of one row.
void log_header(const Options &options);
void log_line(const Options &options, const Iteration &row);

// "<role> failed at step <k> (code <c>)", or "<role> returned NaN at step <k>".
std::string describe_failure(const Failure &failure);

// The message of a result of the status, after `iterations` iterations;
// reason says why no further step was made or what failed.
std::string result_message(const Result &result, const Options &options, int iterations,
                           const std::string &reason, const Iterate &it);

// The iterate's controls, trajectory and bound multipliers into the
// result (zeros where no point was made).
void fill_point(const Unknowns &space, const Iterate &it, Result &result);

}  // namespace mvt::ipm

#endif
