// The start of a bench that draws through Mesa: its software renderer,
// headless, as the tests use it, a scene bound to a pbuffer, and the run
// defaults that steady its
// figures (a warm-up, repetitions interleaved at random) unless the command
// line gives its own.
//
// Like the benches' other helpers, this lives in an anonymous namespace of
// the file that includes it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/raster/core/Painter.h"

namespace {

// Sets Mesa up and hands the command line, with the defaults put in, to the
// benchmark library; answers false when it holds an argument the library
// does not know.  `arguments` keeps the strings argv then points into.
inline bool initialiseMesaBench(int& argc, char**& argv, std::vector<char*>& arguments) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    static char warmUp[] = "--benchmark_min_warmup_time=2";
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.assign(argv, argv + argc);
    for (char* option : {warmUp, repetitions, interleave}) {
        const std::size_t nameLength = std::strchr(option, '=') - option;
        bool given = false;
        for (int i = 1; i < argc; ++i) given = given || std::strncmp(argv[i], option, nameLength) == 0;
        if (!given) arguments.insert(arguments.begin() + 1, option);
    }
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// A GL scene context over the loaded library, bound to a pbuffer of the
// size beside the painter; null when that cannot be had, with what was
// missing in problem.
inline std::unique_ptr<graphics::GLSceneContext> openMesaScene(graphics::GLLibrarySymbols& symbols,
                                                               graphics::Painter* page, int width, int height,
                                                               const char*& problem) {
    if (!symbols.loaded()) {
        problem = "Mesa's EGL or GLES 1.1 is missing (scripts/setup.sh installs them)";
        return nullptr;
    }
    auto context = std::make_unique<graphics::GLSceneContext>(symbols);
    if (!context->bind(page, width, height)) {
        problem = "no EGL pbuffer context";
        return nullptr;
    }
    return context;
}

}  // namespace
