/*
 * Opens the EGL and GLES libraries at run time and looks up their functions by name. The
 * constructor keeps both handles or neither, and resolve depends on that pair. The two static
 * functions need no object: they act on libraries the process has already loaded.
 */
#include "platform/GLLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace platform {

GLLibrary::GLLibrary(const char* eglName, const char* glesName) {
    // RTLD_NODELETE keeps the code mapped after the dlclose calls here and in the destructor, so
    // function pointers already resolved stay callable.
    egl_ = dlopen(eglName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    gles_ = dlopen(glesName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (egl_ == nullptr || gles_ == nullptr) {
        if (egl_ != nullptr) dlclose(egl_);
        if (gles_ != nullptr) dlclose(gles_);
        egl_ = nullptr;
        gles_ = nullptr;
        return;
    }
    getProcAddress_ = reinterpret_cast<void* (*)(const char*)>(dlsym(egl_, "eglGetProcAddress"));
}

GLLibrary::~GLLibrary() {
    if (gles_ != nullptr) dlclose(gles_);
    if (egl_ != nullptr) dlclose(egl_);
}

void* GLLibrary::resolve(const char* name) const {
    if (!loaded() || name == nullptr) return nullptr;
    if (std::strncmp(name, "egl", 3) == 0) {
        if (getProcAddress_ != nullptr) {
            if (void* function = getProcAddress_(name)) return function;
        }
        return dlsym(egl_, name);
    }
    if (void* function = dlsym(gles_, name)) return function;
    return dlsym(egl_, name);
}

void GLLibrary::keepDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            // Returning 0 makes dl_iterate_phdr go on to the next module.
            if (name == nullptr) return 0;
            for (const char* part : {"_dri.so", "libgallium", "libEGL_mesa", "libGLdispatch"}) {
                if (std::strstr(name, part) != nullptr) {
                    // A reference never dropped, and one that unloading
                    // would ignore.
                    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            }
            return 0;
        },
        nullptr);
}

void GLLibrary::releaseThread() {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so a thread that
    // ends never loads EGL. That handle counts as a reference, which the dlclose below gives back.
    void* egl = dlopen(kEglName, RTLD_NOW | RTLD_NOLOAD);
    if (egl == nullptr) return;
    if (auto* release = reinterpret_cast<unsigned (*)()>(dlsym(egl, "eglReleaseThread"))) release();
    dlclose(egl);
}

}  // namespace platform
