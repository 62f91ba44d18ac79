// The engines of the comparison: our surface and the libraries, all drawing the operations
// into one shared target, made once for a window size as our window's back image is (the same
// row stride, alignment and pages) and reused by every engine in turn, so that no engine gains
// or loses by where its picture landed in memory. Each library's adapter lives in a file of its
// own; the driver sees only this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/compare/workload.hpp"
#include "raster/raster.hpp"

class Picture;
class Surface;

class Engine {
public:
    virtual ~Engine() = default;
    virtual const char* Name() const = 0;
    virtual void Clear() = 0;
    // Called before an operation is timed with its shapes, which stay in place while it is;
    // Run is then given parts of them.
    virtual void Prepare(Op, const std::vector<Shape>&) {}
    // Draws shapes[0 .. count) with the operation.
    virtual void Run(Op op, const Shape* shapes, int count) = 0;
    // Whether the engine draws the operation at all (AGG has no sprite; the limits draw only
    // the box, the copy and the stretch).
    virtual bool Draws(Op) const { return true; }
    // A memory-rate limit rather than a drawing engine.
    virtual bool IsLimit() const { return false; }
    // Whether the engine has the bitwise OR and AND that the sprite takes (the others draw it
    // with the closest blend, shown apart).
    virtual bool HasRasterOps() const { return false; }
    // The target's pixels row by row, width x height, for the agreement check.
    virtual std::vector<Pixel> Pixels() = 0;
};

// Each engine draws into the shared target it is given, which must outlive it: ours into the
// shared surface's image with the kernel set given, under the name given.
std::unique_ptr<Engine> MakeOursEngine(Surface& target, const Sources& sources, raster::Isa isa,
                                       std::string name);
// The libraries wrap the sources' pixels, which must outlive them.
std::unique_ptr<Engine> MakePixmanEngine(Picture& target, Sources& sources);
std::unique_ptr<Engine> MakeCairoEngine(Picture& target, Sources& sources);
std::unique_ptr<Engine> MakeSdlEngine(Picture& target, Sources& sources);
std::unique_ptr<Engine> MakeAggEngine(Picture& target, Sources& sources);
std::unique_ptr<Engine> MakeQtEngine(Picture& target, const Sources& sources);
// A memory-rate limit (bench/compare/engine_limits.cpp): the C library's memset and memcpy per
// row (library), or the plain vector store loop and the cache-line touch.
std::unique_ptr<Engine> MakeLimitEngine(Picture& target, const Sources& sources, bool library);

// The pixels of a picture row by row, without its rows' padding.
std::vector<Pixel> PixelsOf(const Picture& picture);
