#include "realinput.h"

#include "testsupport.h"

#include <dlfcn.h>

using namespace std::chrono_literals;

namespace quendel::test {

namespace {

template <typename Function>
Function symbol(void *library, const char *name)
{
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

} // namespace

RealInput::RealInput()
    : m_x11(dlopen("libX11.so.6", RTLD_NOW))
    , m_xtest(dlopen("libXtst.so.6", RTLD_NOW))
{
    const auto open = symbol<void *(*)(const char *)>(m_x11, "XOpenDisplay");
    if (open && m_xtest)
        m_display = open(nullptr);
}

RealInput::~RealInput()
{
    if (const auto close = symbol<int (*)(void *)>(m_x11, "XCloseDisplay"); close && m_display)
        close(m_display);
    if (m_xtest)
        dlclose(m_xtest);
    if (m_x11)
        dlclose(m_x11);
}

void RealInput::sync()
{
    if (const auto flush = symbol<int (*)(void *, int)>(m_x11, "XSync"))
        flush(m_display, 0);
    // The window manager and the application answer in turn.
    processEventsFor(50ms);
}

void RealInput::click(QPoint global)
{
    const auto motion = symbol<int (*)(void *, int, int, int, unsigned long)>(m_xtest, "XTestFakeMotionEvent");
    const auto button = symbol<int (*)(void *, unsigned, int, unsigned long)>(m_xtest, "XTestFakeButtonEvent");
    if (!m_display || !motion || !button)
        return;
    motion(m_display, -1, global.x(), global.y(), 0);
    sync();
    button(m_display, 1, 1, 0);
    sync();
    button(m_display, 1, 0, 0);
    sync();
}

void RealInput::type(const char *text)
{
    const auto toKeysym = symbol<unsigned long (*)(const char *)>(m_x11, "XStringToKeysym");
    const auto toKeycode = symbol<unsigned char (*)(void *, unsigned long)>(m_x11, "XKeysymToKeycode");
    const auto key = symbol<int (*)(void *, unsigned, int, unsigned long)>(m_xtest, "XTestFakeKeyEvent");
    if (!m_display || !toKeysym || !toKeycode || !key)
        return;
    for (const char *c = text; *c; ++c) {
        const char name[2] = {*c, 0};
        const unsigned code = toKeycode(m_display, toKeysym(*c == ' ' ? "space" : name));
        key(m_display, code, 1, 0);
        key(m_display, code, 0, 0);
        sync();
    }
}

} // namespace quendel::test
