/* Asks the Wayland compositor for an xdg-activation token, as a launcher
 * does before it starts an application, and prints it on standard output.
 *
 *     activation_token [APP_ID]
 *
 * Exits 1 when there is no compositor or it offers no xdg_activation_v1. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

static struct xdg_activation_v1* activation;
/* NULL until done() runs; main waits for it to be set and frees it. */
static char* token;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  (void)data;
  (void)version;
  /* The compositor announces its globals one by one, and the others are passed over. Version 1 is
     bound even where a higher one is offered. */
  if (strcmp(interface, xdg_activation_v1_interface.name) == 0) {
    activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
  }
}

/* Does nothing, but the listener needs a function here, since libwayland aborts when an event has
   no handler. */
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void done(void* data, struct xdg_activation_token_v1* object, const char* value) {
  (void)data;
  (void)object;
  /* The string belongs to the event and may be gone after the callback, so it is copied. */
  token = strdup(value);
}

static const struct xdg_activation_token_v1_listener token_listener = {done};

int main(int argc, char** argv) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fputs("activation_token: no Wayland compositor\n", stderr);
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  /* Waits until the compositor has answered the registry request; before that, activation would be
     NULL even where the interface is offered. */
  wl_display_roundtrip(display);
  if (activation == NULL) {
    fputs("activation_token: the compositor offers no xdg_activation_v1\n", stderr);
    return 1;
  }
  struct xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
  xdg_activation_token_v1_add_listener(request, &token_listener, NULL);
  /* Has to come before the commit, which ends the setup of the request. */
  if (argc > 1) xdg_activation_token_v1_set_app_id(request, argv[1]);
  xdg_activation_token_v1_commit(request);
  /* Dispatching blocks until events arrive and runs done() from here; -1 means the connection
     failed, and the loop ends without a token. */
  while (token == NULL && wl_display_dispatch(display) != -1) {
  }
  if (token == NULL) {
    fputs("activation_token: the compositor sent no token\n", stderr);
    return 1;
  }
  puts(token);
  free(token);
  xdg_activation_token_v1_destroy(request);
  xdg_activation_v1_destroy(activation);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
