// The engines of the comparison: our surface and the libraries, each drawing the operations
// into a target of the window's size made as our window's back image is (the same row stride,
// alignment and pages), so that a column walk meets the same cache for all of them. Each
// library's adapter lives in a file of its own; the driver sees only this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/compare/workload.hpp"
#include "raster/raster.hpp"

class Picture;

class Engine {
public:
    virtual ~Engine() = default;
    virtual const char* Name() const = 0;
    virtual void Clear() = 0;
    // Draws shapes[0 .. count) with the operation.
    virtual void Run(Op op, const Shape* shapes, int count) = 0;
    // Whether the engine draws the operation at all (AGG has no sprite; the limits draw only
    // the box, the copy and the stretch).
    virtual bool Draws(Op) const { return true; }
    // A memory-rate limit rather than a drawing engine.
    virtual bool IsLimit() const { return false; }
    // The target's pixels row by row, width x height, for the agreement check.
    virtual std::vector<Pixel> Pixels() = 0;
};

// Our surface with the kernel set given, under the name given.
std::unique_ptr<Engine> MakeOursEngine(int W, int H, const Sources& sources, raster::Isa isa,
                                       std::string name);
// The libraries wrap the sources' pixels, which must outlive them.
std::unique_ptr<Engine> MakePixmanEngine(int W, int H, Sources& sources);
std::unique_ptr<Engine> MakeCairoEngine(int W, int H, Sources& sources);
std::unique_ptr<Engine> MakeSdlEngine(int W, int H, Sources& sources);
std::unique_ptr<Engine> MakeAggEngine(int W, int H, Sources& sources);
// A memory-rate limit (bench/compare/engine_limits.cpp): the C library's memset and memcpy per
// row (library), or the plain vector store loop.
std::unique_ptr<Engine> MakeLimitEngine(int W, int H, const Sources& sources, bool library);

// The pixels of a picture row by row, without its rows' padding.
std::vector<Pixel> PixelsOf(const Picture& picture);
