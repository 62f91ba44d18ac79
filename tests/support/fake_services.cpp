// The scripted services of the tests.
#include "support/fake_services.hpp"

#include <utility>

#include "base/error.hpp"

float FakeServices::Clock() {
    ++clockReadings;
    calls += 'C';
    readingSeconds = realNow;
    realNow += realStep >= 0 ? realStep : clockStep;
    if (!clockScript.empty()) {
        const float reading = clockScript.front();
        clockScript.pop_front();
        return reading;
    }
    const float reading = static_cast<float>(clockNow);
    clockNow += clockStep;
    return reading;
}

float FakeServices::ClockFromSystem() {
    ++systemClockReadings;
    return Clock();
}

double FakeServices::RandomUnit() {
    calls += 'R';
    if (onRandom) onRandom();
    if (!randomScript.empty()) {
        const double value = randomScript.front();
        randomScript.pop_front();
        return value;
    }
    return generator.Unit();
}

// Reseeds from the clock's present value without taking a reading, so that the readings a test
// counts are those of the window's own code.
void FakeServices::Reseed() {
    calls += 'S';
    generator.Reseed(static_cast<float>(clockNow));
}

void FakeServices::QueueMove(float x, float y, int at_pump) {
    pending.push_back({false, 0, x, y, at_pump});
}

void FakeServices::QueueDown(int button, float x, float y, int at_pump) {
    pending.push_back({true, button, x, y, at_pump});
}

void FakeServices::PumpEvents(EventSink& window) {
    const int pump = ++pumps;
    if (onPump) onPump(pump);
    std::vector<PointerEvent> due;
    std::vector<PointerEvent> later;
    for (const PointerEvent& event : pending) {
        (event.atPump == 0 || event.atPump <= pump ? due : later).push_back(event);
    }
    pending = std::move(later);
    for (const PointerEvent& event : due) {
        if (event.down) {
            window.MouseDown(event.button, 0, event.x, event.y);
        } else {
            window.MouseMove(0, 0, event.x, event.y);
        }
    }
}

BoxClosed FakeServices::MessageBox(std::string_view text, unsigned style) {
    messages.push_back({std::string(text), style});
    if (onMessage) onMessage(messages.back());
    return boxClosing;
}

std::string FakeServices::SettingKey(std::string_view app, std::string_view section,
                                     std::string_view key) {
    return std::string(app) + "/" + std::string(section) + "/" + std::string(key);
}

std::string FakeServices::ReadSetting(std::string_view app, std::string_view section,
                                      std::string_view key, std::string_view fallback) {
    if (failReads) throw RunError("The settings file " + settingsLocation + " cannot be read.");
    const auto found = settings.find(SettingKey(app, section, key));
    return found == settings.end() ? std::string(fallback) : found->second;
}

void FakeServices::WriteSetting(std::string_view app, std::string_view section,
                                std::string_view key, std::string_view text) {
    settingWrites.push_back(
        {std::string(app), std::string(section), std::string(key), std::string(text)});
    settings[SettingKey(app, section, key)] = std::string(text);
}

void FakeServices::ChangeDirectory(const std::string& directory) {
    directoryChanges.push_back(directory);
    currentDirectory = directory;
}

void FakeServices::AddFile(const std::string& directory, const std::string& name,
                           const Picture& picture) {
    files[directory + "/" + name] = picture;
}

void FakeServices::LoadPictureFile(const std::string& path, Picture& into) {
    loads.push_back({currentDirectory, path});
    const auto found = files.find(currentDirectory + "/" + path);
    if (found == files.end()) {
        throw RunError("The picture file " + currentDirectory + "/" + path +
                       " cannot be read: no such file.");
    }
    into = found->second;
}

void FakeServices::EndProgram() {
    ++endCalls;
    throw ProgramEnded{};
}

void FakeServices::Present(const Picture& back) {
    ++presents;
    if (onPresent) onPresent(back);
}
