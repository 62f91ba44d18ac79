// The services of runs that are never shown: stop requests, the runs' conditions and record.
#include "window/offscreen_services.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "probe/machine.hpp"

// Stays 0 until SIGINT or SIGTERM arrives. PumpEvents polls it, and the handler only stores it.
volatile std::sig_atomic_t OffscreenServices::StopSignal = 0;

namespace {

void NoteStop(int signal) {
    OffscreenServices::StopSignal = signal;
}

}  // namespace

void OffscreenServices::CatchStopSignals() {
    // Only SIGINT and SIGTERM are caught. Every other signal keeps its former disposition.
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

OffscreenServices::OffscreenServices(Runs runs, std::string frames_folder)
    : runs_(runs), frames_folder_(std::move(frames_folder)) {
    run_.Mode = "offscreen";
    if (runs_ == Runs::Recorded) run_.Machine = DescribeMachine();
}

void OffscreenServices::PumpEvents(EventSink&) {
    if (StopSignal != 0) EndProgram();
    if (OnPump) OnPump();
}

void OffscreenServices::RunStarting() {
    if (runs_ == Runs::NotRecorded) return;
    run_.Start = TakeLoadSample();
    // End starts equal to Start, so the run's context holds a valid sample before RunEnded
    // replaces it.
    run_.End = run_.Start;
    run_.SelfTest = SelfTest;
    run_.Series = Series;
}

void OffscreenServices::RunEnded() {
    if (runs_ == Runs::NotRecorded) return;
    run_.End = TakeLoadSample();
}

void OffscreenServices::RecordRun(const RunResult& run) {
    if (runs_ == Runs::NotRecorded) return;
    // The record is appended before printing, so Records keeps a run even when PrintAndRecord
    // fails.
    Records.push_back(RecordOfRun(run, run_, clock_));
    if (BeforeRecord) BeforeRecord();
    if (!PrintAndRecord(Records.back())) ++Unrecorded;
}

void OffscreenServices::EndProgram() {
    std::fflush(nullptr);
    // std::_Exit runs no destructors or atexit handlers, so every stream is flushed first. For
    // example, SIGTERM (15) gives exit status 143.
    std::_Exit(StopSignal != 0 ? 128 + StopSignal : 0);
}
