// What every implementation of the services shares: the kernel set's name and the work armed
// before the end.
#include "system/services.hpp"

#include <functional>
#include <utility>

#include "system/program.hpp"

const char* Services::DrawingKernels() const {
    return DrawingKernelsInUse();
}

// Disarmed before it runs: an end forced while the work runs (an error inside it) does not run
// it again.
void Services::RunBeforeEnd() {
    if (!before_end_) return;
    const std::function<void()> work = std::move(before_end_);
    before_end_ = nullptr;
    work();
}
