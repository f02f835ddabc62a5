#pragma once

// The engine's reference-counted objects behind the opaque AqObject of the C
// interface. Everything here runs on the GUI thread, so plain counters do.

#include "aquarius_api.h"

#include <QByteArray>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdint>
#include <string>
#include <utility>

struct AqObject
{
    AqObject() = default;
    virtual ~AqObject() = default;
    AqObject(const AqObject &) = delete;
    AqObject &operator=(const AqObject &) = delete;

    int references = 1;
};

namespace aquarius {

inline void AddRef(AqObject *object)
{
    if (object)
        ++object->references;
}

inline void Release(AqObject *object)
{
    if (object && --object->references == 0)
        delete object;
}

// One reference held inside the engine.
template <typename T> class Ref
{
public:
    Ref() = default;
    // Takes over a reference the caller already holds.
    static Ref adopt(T *object)
    {
        Ref ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of its own.
    static Ref share(T *object)
    {
        AddRef(object);
        return adopt(object);
    }
    ~Ref() { Release(m_object); }
    Ref(Ref &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    Ref &operator=(Ref &&other) noexcept
    {
        if (this != &other) {
            Release(m_object);
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Hands the reference to the caller.
    T *release() { return std::exchange(m_object, nullptr); }

private:
    T *m_object = nullptr;
};

// A browser: its view lives in the parent widget and may go before the
// object does, so it is watched.
struct Browser : AqObject
{
    QPointer<QWebEngineView> view;
    QPointer<QWebEngineProfile> profile;
    // The page the view shows; each load puts a new one in its place.
    QPointer<QWebEnginePage> page;
    // Kept for every page the browser gets.
    AqBrowserSettings settings{};
    std::string defaultEncoding;
    std::uint32_t windowHandle = 0;
};

struct Host : AqObject
{
    Ref<Browser> browser;
};

// Frames are not told apart: a frame object stands for its browser's page.
struct Frame : AqObject
{
    Ref<Browser> browser;
};

struct ResourceRequest : AqObject
{
    QByteArray url;
};

// The object as the wanted kind; null for a null object or another kind.
template <typename T> T *As(AqObject *object)
{
    return dynamic_cast<T *>(object);
}

} // namespace aquarius
