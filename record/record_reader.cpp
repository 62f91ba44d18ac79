// Reading the record of runs in chunks: long lines skipped, NUL bytes counted, damage reported.
#include "record/record_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// One line as it is read: what it holds up to the limit, its length, and its NUL bytes (which a
// crash leaves where a write never reached the disk), which are counted and left out.
struct LineReader {
    // Text holds at most MaxRecordLine + 1 bytes. Length counts every byte of the line, NULs
    // included. Number is the line's 1-based number once End has run. Warned keeps counting past
    // MaxDamageWarnings, so the reader can give the rest as one summary.
    std::string Text;
    std::size_t Length = 0;
    std::size_t Nuls = 0;
    long Number = 0;
    long Damaged = 0;
    int Warned = 0;

    // Each call adds one to Damaged and one to Warned. A line with NULs that is also skipped is
    // counted twice.
    void Warn(const std::function<void(const std::string&)>& on_warning, const std::string& what) {
        ++Damaged;
        if (Warned < MaxDamageWarnings) on_warning("line " + std::to_string(Number) + what);
        ++Warned;
    }

    // Runs of NUL bytes are left out of Text but counted in both Nuls and Length. Text stops
    // growing at MaxRecordLine + 1 bytes, so a huge line never costs more memory than that. Pieces
    // of one line from several chunks are joined by repeated calls.
    void Add(const char* data, std::size_t size) {
        Length += size;
        const char* end = data + size;
        while (data < end) {
            const char* nul = static_cast<const char*>(std::memchr(data, '\0', end - data));
            const char* stop = nul != nullptr ? nul : end;
            if (Text.size() <= MaxRecordLine) {
                Text.append(data,
                            std::min<std::size_t>(stop - data, MaxRecordLine + 1 - Text.size()));
            }
            if (nul == nullptr) break;
            const char* after = nul;
            while (after < end && *after == '\0') ++after;
            Nuls += after - nul;
            data = after;
        }
    }

    void End(const std::function<void(long, RunRecord&)>& on_record,
             const std::function<void(const std::string&)>& on_warning) {
        ++Number;
        if (Nuls > 0) Warn(on_warning, ": " + std::to_string(Nuls) + " NUL bytes skipped");
        // A line of only spaces, tabs and carriage returns is passed over without a warning, but
        // it still takes a line number.
        const bool blank = Text.find_first_not_of(" \t\r") == std::string::npos;
        // Length less the NULs is the line's real length, whether or not Text was cut.
        if (Length - Nuls > MaxRecordLine) {
            Warn(on_warning, " skipped: longer than " + std::to_string(MaxRecordLine) + " bytes (" +
                                 std::to_string(Length - Nuls) + " bytes)");
        } else if (!blank) {
            std::string why;
            if (std::optional<RunRecord> record = ParseRecordLine(Text, why)) {
                on_record(Number, *record);
            } else {
                Warn(on_warning, " skipped: " + why);
            }
        }
        // The line's state is reset here; Number, Damaged and Warned carry on to the next line.
        Text.clear();
        Length = 0;
        Nuls = 0;
    }
};

}  // namespace

RecordFileReport ReadRecords(const std::string& path,
                             const std::function<void(long, RunRecord&)>& on_record,
                             const std::function<void(const std::string&)>& on_warning) {
    RecordFileReport report;
    // O_NONBLOCK keeps the open from waiting on a FIFO. A missing file or folder is Missing; any
    // other failure is Unreadable.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        report.State =
            errno == ENOENT || errno == ENOTDIR ? RecordFile::Missing : RecordFile::Unreadable;
        report.Reason = std::strerror(errno);
        return report;
    }
    struct stat info {};
    // When fstat fails, info stays zeroed and the reason given is "not a regular file".
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        report.State = RecordFile::Unreadable;
        report.Reason = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return report;
    }

    LineReader line;
    // A chunk of MaxRecordLine bytes is read at a time. A line longer than a chunk reaches the
    // LineReader over several Add calls before its End.
    std::vector<char> chunk(MaxRecordLine);
    for (;;) {
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        // On a read error the records already passed on stay passed on, and a line still being
        // read is ended below.
        if (got < 0) {
            report.State = RecordFile::Unreadable;
            report.Reason = std::strerror(errno);
            break;
        }
        if (got == 0) break;
        const char* data = chunk.data();
        const char* end = data + got;
        while (data < end) {
            const char* newline = static_cast<const char*>(std::memchr(data, '\n', end - data));
            line.Add(data, (newline != nullptr ? newline : end) - data);
            if (newline == nullptr) break;
            line.End(on_record, on_warning);
            data = newline + 1;
        }
    }
    // A last line without a trailing newline is still parsed. Nothing follows a final newline, so
    // it adds no empty line.
    if (line.Length > 0) line.End(on_record, on_warning);
    close(fd);
    // With 25 warnings, for example, 20 were named and this adds "and 5 more damaged lines
    // skipped".
    if (line.Warned > MaxDamageWarnings) {
        on_warning("and " + std::to_string(line.Warned - MaxDamageWarnings) +
                   " more damaged lines skipped");
    }
    report.Damaged = line.Damaged;
    return report;
}
