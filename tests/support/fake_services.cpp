// The scripted services of the tests.
#include "support/fake_services.hpp"

#include <utility>

#include "base/error.hpp"

// Each reading is counted and logged, and RealNow is stored as the reading time and stepped before
// the script is looked at. ReadingSeconds therefore moves on even while scripted readings are
// returned, but ClockNow stays put until the script runs out.
float FakeServices::Clock() {
    ++ClockReadings;
    Calls += 'C';
    LastReadingSeconds = RealNow;
    // A RealStep below 0 follows ClockStep. For example, with RealStep -1 and ClockStep 0.5,
    // RealNow goes from 0 to 0.5.
    RealNow += RealStep >= 0 ? RealStep : ClockStep;
    if (!ClockScript.empty()) {
        const float reading = ClockScript.front();
        ClockScript.pop_front();
        return reading;
    }
    // The value is read before the step is added, so with ClockNow 0 and ClockStep 0.25 the
    // readings are 0, 0.25, 0.5.
    const float reading = static_cast<float>(ClockNow);
    ClockNow += ClockStep;
    return reading;
}

// This goes through Clock, so a system reading is also counted in ClockReadings and logged as 'C'.
float FakeServices::ClockFromSystem() {
    ++SystemClockReadings;
    return Clock();
}

double FakeServices::RandomUnit() {
    Calls += 'R';
    // The hook runs before the script is looked at, so a value it queues on an empty script is
    // returned by this same call.
    if (OnRandom) OnRandom();
    if (!RandomScript.empty()) {
        const double value = RandomScript.front();
        RandomScript.pop_front();
        return value;
    }
    return Generator.Unit();
}

// Reseeds from the clock's present value without taking a reading, so that the readings a test
// counts are those of the window's own code.
void FakeServices::Reseed() {
    Calls += 'S';
    // The seed is ClockNow, not a scripted reading, and ClockNow is not stepped here.
    Generator.Reseed(static_cast<float>(ClockNow));
}

void FakeServices::QueueMove(float x, float y, int at_pump) {
    Pending.push_back({false, 0, x, y, at_pump});
}

void FakeServices::QueueDown(int button, float x, float y, int at_pump) {
    Pending.push_back({true, button, x, y, at_pump});
}

void FakeServices::PumpEvents(EventSink& window) {
    const int pump = ++Pumps;
    // The hook runs before Pending is split, so events it queues for this pump, or for pump 0, are
    // delivered in this pump.
    if (OnPump) OnPump(pump);
    std::vector<PointerEvent> due;
    std::vector<PointerEvent> later;
    for (const PointerEvent& event : Pending) {
        (event.AtPump == 0 || event.AtPump <= pump ? due : later).push_back(event);
    }
    // Pending is replaced before delivery, so events queued by the window's handlers wait for the
    // next pump.
    Pending = std::move(later);
    for (const PointerEvent& event : due) {
        if (event.Down) {
            window.MouseDown(event.Button, 0, event.X, event.Y);
        } else {
            window.MouseMove(0, 0, event.X, event.Y);
        }
    }
}

BoxClosed FakeServices::MessageBox(std::string_view text, unsigned style) {
    Messages.push_back({std::string(text), style});
    // The message is stored first, so the hook finds it last in Messages. BoxClosing is read after
    // the hook, so a hook that changes it decides how this box closes.
    if (OnMessage) OnMessage(Messages.back());
    return BoxClosing;
}

std::string FakeServices::SettingKey(std::string_view app, std::string_view section,
                                     std::string_view key) {
    return std::string(app) + "/" + std::string(section) + "/" + std::string(key);
}

std::string FakeServices::ReadSetting(std::string_view app, std::string_view section,
                                      std::string_view key, std::string_view fallback) {
    // Only reads fail; writes still go into Settings.
    if (FailReads) throw RunError("The settings file " + SettingsPath + " cannot be read.");
    const auto found = Settings.find(SettingKey(app, section, key));
    return found == Settings.end() ? std::string(fallback) : found->second;
}

void FakeServices::WriteSetting(std::string_view app, std::string_view section,
                                std::string_view key, std::string_view text) {
    SettingWrites.push_back(
        {std::string(app), std::string(section), std::string(key), std::string(text)});
    // A repeated write replaces the stored text, but every write, repeats included, stays in
    // SettingWrites.
    Settings[SettingKey(app, section, key)] = std::string(text);
}

void FakeServices::ChangeDirectory(const std::string& directory) {
    DirectoryChanges.push_back(directory);
    CurrentDirectory = directory;
}

void FakeServices::AddFile(const std::string& directory, const std::string& name,
                           const Picture& picture) {
    Files[directory + "/" + name] = picture;
}

void FakeServices::LoadPictureFile(const std::string& path, Picture& into) {
    // The load is logged before the lookup, so a load that fails still shows in Loads.
    Loads.push_back({CurrentDirectory, path});
    // The path is joined to CurrentDirectory, so AddFile(d, n) is found only while
    // CurrentDirectory is d and the path is n.
    const auto found = Files.find(CurrentDirectory + "/" + path);
    if (found == Files.end()) {
        throw RunError("The picture file " + CurrentDirectory + "/" + path +
                       " cannot be read: no such file.");
    }
    into = found->second;
}

void FakeServices::EndProgram() {
    // The count is taken before the throw, so a test that catches ProgramEnded can still check it.
    ++EndCalls;
    throw ProgramEnded{};
}

void FakeServices::Present(const Picture& back) {
    ++Presents;
    if (OnPresent) OnPresent(back);
}
