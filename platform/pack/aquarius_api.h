#ifndef NORVASK_AQUARIUS_API_H
#define NORVASK_AQUARIUS_API_H

/*
 * The C interface between the browser pack (platform/pack/pack.cpp) and an
 * engine library libaquarius.so (engine/ is the real one over Qt WebEngine;
 * tests build a stand-in). The pack resolves every entry point below with
 * dlsym and only counts the library as loaded when all of them are there.
 *
 * Objects (browser, host, frame, request) are reference counted. Every object
 * an entry point returns carries one reference for the caller, who gives it
 * back with aq_release. Objects passed into a callback stay the engine's for
 * the duration of the call. Every entry point accepts a null object and then
 * does nothing and yields an empty result. Texts crossing this interface are
 * NUL-terminated code page 936 (GBK) bytes.
 *
 * All entry points and callbacks run on the thread of the Qt application
 * (the GUI thread).
 */

#include <stdint.h>

/* The engine library is built with hidden symbols; only these are exported. */
#define AQ_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AqObject AqObject;

typedef struct AqCallbacks
{
    void *user;
    /* The engine is ready to create browsers: raised once per start. */
    void (*engine_ready)(void *user);
    /* A browser was created. */
    void (*browser_created)(void *user, AqObject *browser);
    /* A resource is about to load. Returns non-zero to let the load go on,
       0 to block it. *copy_data may be written (not used by the engine). */
    int (*resource_load_start)(void *user, AqObject *browser, AqObject *frame, AqObject *request,
                               int *copy_data);
} AqCallbacks;

typedef struct AqBrowserSettings
{
    const char *default_encoding; /* empty: the engine's default */
    int javascript;               /* 0 default, 1 allow, 2 forbid */
    int plugins;                  /* 0 default, 1 allow, 2 forbid */
    int cross_origin;             /* 跨域访问: 0 default, 1 allow, 2 forbid */
    int image_loading;            /* images: 0 default, 1 load them, 2 do not load them */
    int webgl;                    /* 0 default, 1 on, 2 off */
} AqBrowserSettings;

/* Starts the engine; engine_dir is the folder the library was loaded from, a
   path in the file system's own bytes. Returns non-zero on success.
   engine_ready follows later, from the event loop.
   A start after aq_quit starts the engine anew with the new callbacks. */
AQ_EXPORT int aq_start(const AqCallbacks *callbacks, const char *engine_dir);
/* Shuts the engine down: its browsers are closed and no callback is raised
   any more. Afterwards every entry point does nothing and yields an empty
   result, except aq_add_ref and aq_release, which keep working so that objects
   obtained before the quit can still be given back. */
AQ_EXPORT void aq_quit(void);

/* Creates a browser as a child of `parent` (a QWidget *), covering its client
   rectangle and following its size, and starts loading `url`.
   browser_created follows. Returns non-zero when the browser was created. */
AQ_EXPORT int aq_create_browser(void *parent, const char *url, const AqBrowserSettings *settings);

AQ_EXPORT AqObject *aq_browser_get_host(AqObject *browser);
/* The host's native window handle; 0 for a null host or one without a window. */
AQ_EXPORT int64_t aq_host_window_handle(AqObject *host);
/* The browser that owns the window `handle`; null when there is none. */
AQ_EXPORT AqObject *aq_query_browser(int64_t handle);
AQ_EXPORT AqObject *aq_browser_main_frame(AqObject *browser);
/* Loads `url` into the frame so that the page and all its resources are
   requested anew. An empty url does nothing. */
AQ_EXPORT void aq_frame_load_url(AqObject *frame, const char *url);
/* Non-zero when aq_frame_load_url would load `url`: the engine makes an
   address of it (blanks only, or a text that does not parse, give none). */
AQ_EXPORT int aq_url_loads(const char *url);
/* Copies the request's URL into buf (NUL-terminated, cut to size - 1 bytes)
   and returns its full length in bytes, so a caller can size its buffer. */
AQ_EXPORT int aq_request_url(AqObject *request, char *buf, int size);

AQ_EXPORT void aq_add_ref(AqObject *object);
AQ_EXPORT void aq_release(AqObject *object);

#ifdef __cplusplus
}
#endif

#endif
