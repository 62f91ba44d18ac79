// Reading the record of runs line by line in bounded memory, whatever the file holds.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "record/run_record.hpp"

// A line longer than this is no record of ours (one holds some 6 KiB): it is skipped unread.
inline constexpr std::size_t MaxRecordLine = 64 * 1024;
// Damaged lines are each named up to this many; the rest are counted in one last warning.
inline constexpr int MaxDamageWarnings = 20;

enum class RecordFile { Read, Missing, Unreadable };

struct RecordFileReport {
    RecordFile State = RecordFile::Read;
    std::string Reason;  // with Unreadable: why ("is a directory", "Permission denied" …)
    long Damaged = 0;    // damaged lines skipped
};

// Calls on_record with each whole record and its line number, in the file's order, and on_warning
// with a line for each damaged line ("line 3 skipped: not JSON", "line 1: 1073741824 NUL bytes
// skipped"). Memory stays within a few times MaxRecordLine: lines are never held whole beyond it.
// Only a regular file is read, so that a FIFO cannot hold the program.
RecordFileReport ReadRecords(const std::string& path,
                             const std::function<void(long line, RunRecord& record)>& on_record,
                             const std::function<void(const std::string& warning)>& on_warning);
