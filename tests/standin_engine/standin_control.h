#pragma once

// Test controls of the stand-in engine library. A test resolves them with
// dlsym from the library the pack loaded (dlopen of the same path gives the
// same instance). Browsers are numbered from 0 in the order of their
// creation; texts are the bytes the pack passed.

#include "aquarius_api.h"

#include <stdint.h>

#define STANDIN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StandinBrowser
{
    void *parent;    /* as given to aq_create_browser; null for a windowless one */
    const char *url; /* the start address */
    AqBrowserSettings settings;
    int64_t window_handle; /* 0: its host has no window */
} StandinBrowser;

/* 1 between aq_start and aq_quit. */
STANDIN_EXPORT int standin_running(void);
STANDIN_EXPORT int standin_start_count(void);
STANDIN_EXPORT int standin_quit_count(void);
/* The folder given to aq_start. */
STANDIN_EXPORT const char *standin_engine_dir(void);

/* Raise the events through the callbacks given to aq_start; nothing happens
   while the engine is not running. */
STANDIN_EXPORT void standin_raise_engine_ready(void);
/* For browser `browser`; 0 when there is no such browser. */
STANDIN_EXPORT int standin_raise_browser_created(int browser);
/* Creates a browser whose host has no window and raises browser_created for
   it; returns its number, -1 when not running. */
STANDIN_EXPORT int standin_raise_browser_created_windowless(void);
/* Raises resource_load_start for a request of `url` in browser `browser`
   with *copy_data as the flag (written back); returns the handler's answer,
   1 when nothing was raised. */
STANDIN_EXPORT int standin_raise_resource_load_start(int browser, const char *url, int *copy_data);

STANDIN_EXPORT int standin_browser_count(void);
/* 0 when there is no such browser. */
STANDIN_EXPORT int standin_browser_info(int browser, StandinBrowser *info);

/* Every aq_frame_load_url that reached a browser, in order. */
STANDIN_EXPORT int standin_loaded_url_count(void);
STANDIN_EXPORT const char *standin_loaded_url(int index);
STANDIN_EXPORT int standin_loaded_url_browser(int index);

/* References handed to callers (returned objects and aq_add_ref) that have
   not been given back. */
STANDIN_EXPORT int standin_live_references(void);
/* Objects not yet freed, the engine's own included. */
STANDIN_EXPORT int standin_live_objects(void);
/* Calls with an object freed before, or with an object of the wrong kind. */
STANDIN_EXPORT int standin_misuse_count(void);

#ifdef __cplusplus
}
#endif
