// --compare: two recorded runs side by side, test by test, with the ratio of their rates, its
// interval, and warnings where the two cannot be compared fairly.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "record/run_record.hpp"

// The comparison of run B with run A as printed: a line per test (the two rates, B's over A's
// with its 95 % interval, and "faster", "slower" or "within noise"), the totals' ratio, and one
// warning line for each way in which the two runs differ.
std::string ComparisonTable(const RunRecord& a, const std::string& name_a, const RunRecord& b,
                            const std::string& name_b);

// The arguments after --compare (none, A, or A and B; each N, PATH or PATH:N) against the own
// record at own_path. The exit status: 0; 2 for a bad argument (with the reason on err); 1 when a
// record cannot be read (with the reason on err).
int CompareRecordedRuns(const std::vector<std::string>& arguments,
                        const std::optional<std::string>& own_path, std::ostream& out,
                        std::ostream& err);
