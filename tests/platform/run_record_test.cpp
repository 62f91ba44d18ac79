// The record of finished runs: where it is, its line, the append, and reading it back.
#include "platform/run_record.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

namespace {

// The eight counts 1 to 8 add up to the total of 36, and 16.5 seconds is written with three
// decimals as 16.500.
RunRecord Sample() {
    RunRecord record;
    record.time = "2025-05-20T14:03:07+02:00";
    record.version = "0.0.1";
    record.counts = {1, 2, 3, 4, 5, 6, 7, 8};
    record.total = 36;
    record.width = 1024;
    record.height = 768;
    record.videoDriver = "x11";
    record.processor = "Some CPU @ 2.00GHz";
    record.logicalProcessors = 2;
    record.kernel = "6.1.0-9-amd64";
    record.drawingKernels = "avx2";
    record.clock = "clock_gettime";
    record.seconds = 16.5;
    return record;
}

// The sample's line, written out by hand: the format that readers of the file rely on.
const std::string SampleLine =
    R"({"time":"2025-05-20T14:03:07+02:00","version":"0.0.1","counts":[1,2,3,4,5,6,7,8],)"
    R"("total":36,"width":1024,"height":768,"video_driver":"x11",)"
    R"("processor":"Some CPU @ 2.00GHz","logical_processors":2,"kernel":"6.1.0-9-amd64",)"
    R"("drawing_kernels":"avx2","clock":"clock_gettime","seconds":16.500})"
    "\n";

// Seconds pass through text and back, so they are compared as doubles within a few units in the
// last place instead of exactly.
void ExpectSame(const RunRecord& a, const RunRecord& b) {
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.counts, b.counts);
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.videoDriver, b.videoDriver);
    EXPECT_EQ(a.processor, b.processor);
    EXPECT_EQ(a.logicalProcessors, b.logicalProcessors);
    EXPECT_EQ(a.kernel, b.kernel);
    EXPECT_EQ(a.drawingKernels, b.drawingKernels);
    EXPECT_EQ(a.clock, b.clock);
    EXPECT_DOUBLE_EQ(a.seconds, b.seconds);
}

std::string ReadAll(const std::string& path) {
    // Opened in binary mode, so the bytes AppendRecord wrote, newlines included, are compared as
    // they are.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An absolute XDG_STATE_HOME is used with its trailing slashes collapsed; when it is unset, empty
// or relative, HOME plus .local/state is used; when neither gives an absolute folder, there is no
// path.
TEST(RunsFilePath, FollowsXdgStateHomeThenHome) {
    const struct {
        const char *xdg, *home;
        std::optional<std::string> expected;
    } cases[] = {
        {"/state", "/home/ann", "/state/mirdova/runs.jsonl"},
        {"/state//", "/home/ann", "/state/mirdova/runs.jsonl"},
        {nullptr, "/home/ann", "/home/ann/.local/state/mirdova/runs.jsonl"},
        {"", "/home/ann/", "/home/ann/.local/state/mirdova/runs.jsonl"},
        {"relative", "/home/ann", "/home/ann/.local/state/mirdova/runs.jsonl"},
        {nullptr, nullptr, std::nullopt},
        {"state", "home", std::nullopt},
    };
    for (const auto& c : cases) {
        // Null arguments print as "(unset)" so that a failing case can be told apart.
        EXPECT_EQ(RunsFilePath(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(RecordLine, IsOneJsonLineThatReadsBack) {
    EXPECT_EQ(RecordLine(Sample()), SampleLine);
    std::string why;
    // The parser takes the line without its newline, so the final character is cut before reading
    // it back.
    const auto back = ParseRecordLine(SampleLine.substr(0, SampleLine.size() - 1), why);
    ASSERT_TRUE(back.has_value()) << why;
    ExpectSame(*back, Sample());
}

TEST(RecordLine, TextsAreEscapedAndWhatIsNotKnownIsNull) {
    RunRecord record = Sample();
    // Holds each kind of text that needs care: quotes, a backslash, a tab, a 0x01 control byte,
    // valid multibyte UTF-8 and a 0xff byte that is not valid UTF-8.
    record.processor = "a \"quoted\" \\ name\twith\x01 control, 日本, and a stray \xff byte";
    // An empty kernel is written as null and reads back as empty.
    record.kernel.clear();
    // The extremes of a 32-bit count must survive writing and reading.
    record.counts = {INT32_MIN, 0, INT32_MAX, 0, 0, 0, 0, 0};
    const std::string line = RecordLine(record);
    // The newline is the line's last character and its only one, so the tab in the text must have
    // been escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_NE(line.find(R"("processor":"a \"quoted\" \\ name\u0009with\u0001 control, 日本, )"
                        R"(and a stray \ufffd byte")"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(R"("kernel":null)"), std::string::npos) << line;

    std::string why;
    const auto back = ParseRecordLine(line, why);
    ASSERT_TRUE(back.has_value()) << why;
    EXPECT_EQ(back->processor,
              "a \"quoted\" \\ name\twith\x01 control, 日本, and a stray \uFFFD byte");
    EXPECT_EQ(back->kernel, "");
    EXPECT_EQ(back->counts, record.counts);
}

TEST(ParseRecordLine, ReadsOtherWritersForms) {
    // Blanks, other field orders, escapes of every kind and fields of later versions.
    const std::string line =
        R"( { "seconds" : 1e1, "total":36 , "counts":[1,2,3,4,5,6,7,8], "width":1,"height":2,)"
        R"( "time":"t\u00e9\ud83d\ude00\/", "version":"9", "video_driver":null, "extra":[{}],)"
        R"( "new":{"a":[true,false]} } )";
    std::string why;
    const auto record = ParseRecordLine(line, why);
    ASSERT_TRUE(record.has_value()) << why;
    EXPECT_EQ(record->time, "t\u00e9\U0001F600/");
    // 1e1 is read as a number with an exponent, 10.
    EXPECT_EQ(record->seconds, 10.0);
    EXPECT_EQ(record->videoDriver, "");
    // logical_processors is absent from the line and reads as 0, while the unknown fields extra
    // and new, with their nested arrays and objects, are passed over.
    EXPECT_EQ(record->logicalProcessors, 0);
}

TEST(ParseRecordLine, ADamagedLineIsNoRecordAndSaysWhy) {
    const std::string whole = SampleLine.substr(0, SampleLine.size() - 1);
    // A line cut off anywhere, as a full disk leaves it, is never a record.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::string why;
        EXPECT_FALSE(ParseRecordLine(whole.substr(0, length), why).has_value()) << length;
        EXPECT_FALSE(why.empty()) << length;
    }
    // Every from text below occurs in the whole line, so each replacement lands on the field it
    // names.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string line = whole;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    const struct {
        std::string line;
        const char* why;
    } cases[] = {
        {"not json", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {whole + "x", "text after the object"},
        {whole + whole, "text after the object"},
        {replaced("[1,2,3,4,5,6,7,8]", "[1,2,3,4,5,6,7]"), "\"counts\""},
        {replaced("[1,2,3,4,5,6,7,8]", "[1,2,3,4,5,6,7,8.5]"), "\"counts\""},
        {replaced("[1,2,3,4,5,6,7,8]", "[1,2,3,4,5,6,7,2147483648]"), "\"counts\""},
        {replaced("[1,2,3,4,5,6,7,8]", "\"1,2,3,4,5,6,7,8\""), "\"counts\""},
        {replaced("\"total\":36,", ""), "\"total\""},
        {replaced("\"total\":36", "\"total\":\"36\""), "\"total\""},
        {replaced("\"width\":1024", "\"width\":01024"), "not JSON"},
        {replaced("\"time\":\"2025", "\"time\":\"20\x01"), "not JSON"},
        {replaced("\"time\":\"2025-05-20T14:03:07+02:00\"", "\"time\":null"), "\"time\""},
        {replaced("\"video_driver\":\"x11\"", "\"video_driver\":11"), "\"video_driver\""},
        {replaced("\"seconds\":16.500", "\"seconds\":\"16.5\""), "\"seconds\""},
        {replaced("\"x11\"", "\"x\\ud800\""), "not JSON"},
    };
    // Counts must be exactly eight integers that fit in 32 bits (2147483648 is one past the
    // largest); total must be present and a number; a leading zero, a raw control byte or a lone
    // high surrogate makes the text not JSON; time cannot be null. The reason is matched as a
    // substring that names the field.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseRecordLine(c.line, why).has_value()) << c.line;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.line << ": " << why;
    }
}

class RecordFileTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/run_record_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The record lies two folders below the temporary root, and neither exists yet, so
        // AppendRecord has to create them.
        path_ = root_ + "/state/mirdova/runs.jsonl";
    }
    // Removes the whole tree, including any folder or FIFO later made at the record's path.
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

    // --results on the file: (exit status, standard output, standard error).
    std::tuple<int, std::string, std::string> Results() const {
        std::ostringstream out, err;
        // Output and errors go to string streams, so what --results prints can be compared
        // exactly.
        const int status = PrintRecordedRuns(path_, out, err);
        return {status, out.str(), err.str()};
    }

    std::string root_;
    std::string path_;
};

TEST_F(RecordFileTest, AppendsWholeLinesMakingThePrivateFolder) {
    // Two appends to a fresh path must leave both lines in order and nothing else.
    EXPECT_TRUE(AppendRecord(path_, SampleLine));
    EXPECT_TRUE(AppendRecord(path_, SampleLine));
    EXPECT_EQ(ReadAll(path_), SampleLine + SampleLine);
    struct stat info {};
    ASSERT_EQ(stat((root_ + "/state/mirdova").c_str(), &info), 0);
    // Only the permission bits are compared; 0700 leaves the folder to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RecordFileTest, AFolderThatCannotBeMadeIsReportedAndNothingElseChanges) {
    // A regular file named state blocks the folders that should be made beneath it.
    std::ofstream(root_ + "/state") << "a file where a folder should be";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(AppendRecord(path_, SampleLine));
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("mirdova: cannot record the run in \"" + path_ + "\""), std::string::npos)
        << report;
    // The blocking file keeps its text after the failed append.
    EXPECT_EQ(ReadAll(root_ + "/state"), "a file where a folder should be");
}

// A write cut short (here by the file-size limit, as a full disk would) is reported; the next
// record starts on a line of its own, so only the cut line is lost.
TEST_F(RecordFileTest, ALineCutShortIsReportedAndTheNextRecordStaysWhole) {
    ASSERT_TRUE(AppendRecord(path_, SampleLine));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write stops at the limit instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The first line already fills SampleLine.size() bytes, so exactly 100 bytes of the second
    // fit.
    small.rlim_cur = SampleLine.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    const bool cut = AppendRecord(path_, SampleLine);
    const std::string report = testing::internal::GetCapturedStderr();
    // The limit and the handler are restored before any expectation, so a failure cannot leave
    // them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(cut);
    EXPECT_NE(report.find("only 100 of"), std::string::npos) << report;

    ASSERT_TRUE(AppendRecord(path_, SampleLine));
    // The 100 cut bytes are followed by a newline that the next append adds, so the third record
    // starts a line of its own.
    EXPECT_EQ(ReadAll(path_), SampleLine + SampleLine.substr(0, 100) + "\n" + SampleLine);
    const auto [status, out, err] = Results();
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("\"" + path_ + "\" line 2 skipped: "), std::string::npos) << err;
    EXPECT_EQ(err.find("line 1 "), std::string::npos) << err;
    EXPECT_EQ(err.find("line 3 "), std::string::npos) << err;
}

TEST_F(RecordFileTest, ResultsPrintTheRunsNewestLastMarkingTheBestAtEachScreenSize) {
    // Runs differ only in time, total and width; the height stays 768 from the sample, so screens
    // group as 1024x768 and 640x768.
    const auto record = [](const char* time, std::int32_t total, std::int32_t width) {
        RunRecord r = Sample();
        r.time = time;
        r.total = total;
        r.width = width;
        return RecordLine(r);
    };
    ASSERT_TRUE(AppendRecord(path_, record("day 1", 500, 1024)));
    // AppendRecord writes whatever line it is given, so a damaged line can be planted here: its
    // string never ends.
    ASSERT_TRUE(AppendRecord(path_, "{\"time\":\"damaged\n"));
    ASSERT_TRUE(AppendRecord(path_, record("day 2", 700, 1024)));
    ASSERT_TRUE(AppendRecord(path_, record("day 3", 300, 640)));
    ASSERT_TRUE(AppendRecord(path_, record("day 4", 600, 1024)));

    // The damaged line costs a report on standard error, not a failing status.
    const auto [status, out, err] = Results();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "mirdova: \"" + path_ + "\" line 2 skipped: a field's value is not JSON\n");
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // One line naming the file, one of headings, then the four good runs in file order.
    ASSERT_EQ(rows.size(), 6u) << out;
    EXPECT_NE(rows[0].find(path_), std::string::npos);
    EXPECT_EQ(rows[1].rfind("time   screen    total     test 1", 0), 0u) << rows[1];
    // The best at 1024 x 768 is day 2's, the only one at 640 x 768 day 3's.
    const char* expected[] = {"day 1  1024x768    500     ", "day 2  1024x768    700  *  ",
                              "day 3  640x768     300  *  ", "day 4  1024x768    600     "};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[2 + i].rfind(expected[i], 0), 0u) << rows[2 + i];
        // Each run's row also carries its processor text.
        EXPECT_NE(rows[2 + i].find("Some CPU @ 2.00GHz"), std::string::npos) << rows[2 + i];
    }
}

TEST_F(RecordFileTest, ResultsWithoutRecordsOrWithAnUnreadableFile) {
    {
        const auto [status, out, err] = Results();
        // With no file yet, the message goes to standard output and the status is 0.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, "No runs recorded yet in \"" + path_ + "\".\n");
        EXPECT_EQ(err, "");
    }
    // A folder at the record's path makes reading fail with status 1 and nothing on standard
    // output.
    ASSERT_EQ(std::system(("mkdir -p '" + path_ + "'").c_str()), 0);
    {
        const auto [status, out, err] = Results();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err,
                  "mirdova: cannot read the record of runs \"" + path_ + "\": is a directory\n");
    }
    // The folder is removed so that a FIFO can take its place.
    rmdir(path_.c_str());
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);  // must not hold the program
    {
        const auto [status, out, err] = Results();
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    }
}

// The value after the first "model name" is used, with its trailing blank removed; the line "model
// : 85" does not count, and when no "model name" appears a "Model" line is taken, as in the second
// case.
TEST(ProcessorModel, TakesTheModelNameOfTheFirstProcessor) {
    const struct {
        const char* cpuinfo;
        const char* model;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 85\n"
         "model name\t: Intel(R) Xeon(R) CPU @ 2.00GHz \nprocessor\t: 1\n"
         "model name\t: Other\n",
         "Intel(R) Xeon(R) CPU @ 2.00GHz"},
        {"processor\t: 0\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\n"
         "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n",
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"processor\t: 0\nmodel name\t: \n", ""},
        {"", ""},
    };
    // An empty value and an empty input both give an empty model.
    for (const auto& c : cases) EXPECT_EQ(ProcessorModel(c.cpuinfo), c.model) << c.cpuinfo;
}

TEST(LocalTimeText, GivesTheLocalTimeWithItsOffset) {
    // The pointer from getenv may not survive setenv, so the old value is copied before TZ
    // changes.
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    const struct {
        const char* zone;
        const char* text;
    } cases[] = {
        {"UTC0", "1970-01-02T10:17:36+00:00"},
        {"IST-5:30", "1970-01-02T15:47:36+05:30"},
        {"PST8", "1970-01-02T02:17:36-08:00"},
    };
    // 123456 seconds is one day and 37056 seconds, 10:17:36 on 1970-01-02 in UTC; POSIX TZ offsets
    // count westward, so IST-5:30 is five and a half hours ahead (15:47:36) and PST8 eight hours
    // behind (02:17:36).
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(LocalTimeText(123456), c.text) << c.zone;
    }
    // Reached even after failed checks, since the loop uses only EXPECT; tzset then makes the
    // restored zone take effect.
    if (saved) {
        setenv("TZ", old.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
