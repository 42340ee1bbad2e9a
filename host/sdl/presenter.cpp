// The choice between drawing through the GPU and drawing on the CPU.
#include <SDL_opengl.h>

#include <cctype>
#include <cstring>

#include "host/sdl/video.h"

// A GL that is itself software (Mesa's llvmpipe, say) costs cores to scale
// the picture; then it is drawn on the CPU straight into the window's
// surface instead, through SDL's plain framebuffer (not GL behind it).
void SdlVideo::choose_presentation() {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    std::string found = "no accelerated renderer";
    bool software = true;
    if (renderer_) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        found = std::string("renderer ") + (info.name ? info.name : "?");
        software = (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
                   std::strcmp(info.name ? info.name : "", "software") == 0;
        if (std::strncmp(found.c_str(), "renderer opengl", 15) == 0) {
            // The renderer's context is current on this thread.
            using GetString = const GLubyte*(APIENTRY*)(GLenum);
            const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const GLubyte* gl = get_string ? get_string(GL_RENDERER) : nullptr;
            if (gl) {
                std::string name = reinterpret_cast<const char*>(gl);
                found += ", GL " + name;
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (const char* soft : {"llvmpipe", "softpipe", "software", "swrast", "swr"})
                    if (name.find(soft) != std::string::npos) software = true;
            }
        }
    }
    const char* forced = SDL_getenv("SELVA_LUMEN_PRESENT");
    if (!forced) forced = SDL_getenv("DEMO_PRESENT");  // its former name
    bool cpu = software;
    if (forced && std::strcmp(forced, "cpu") == 0) cpu = true;
    if (forced && std::strcmp(forced, "gpu") == 0 && renderer_) cpu = false;
    if (cpu) {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        cpu_present_ = SDL_GetWindowSurface(window_) != nullptr;
        if (!cpu_present_) {
            found += ", no window surface";
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        }
    }
    if (!cpu_present_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!cpu_present_ && !renderer_)
        throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
    presenter_ = std::string(cpu_present_ ? "cpu" : "gpu") + " (" + found + ")";
}
