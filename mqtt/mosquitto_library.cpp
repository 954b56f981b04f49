/*
 * Opens libmosquitto at run time with dlopen, looks up each entry point by name into a
 * MosquittoLibrary table, and initialises the library only when every one is found. LoadMosquitto
 * keeps the outcome in a function-local static, so every caller gets the same table or the same
 * error text.
 */
#include "mqtt/mosquitto_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The run-time name of the library whose header this is built against
// (major version 1 of the ABI, Debian's libmosquitto1).
constexpr const char* kLibraryName = "libmosquitto.so.1";

struct Loaded {
  // Zero-initialised, so any entry that is not resolved stays null.
  MosquittoLibrary calls{};
  std::string error;  // Empty once loaded.
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& call, std::string& error) {
  call = reinterpret_cast<Function>(dlsym(handle, name));
  // Only the first missing name is recorded: if two symbols were absent, the message names the one
  // looked up first.
  if (call == nullptr && error.empty())
    error = std::string("the MQTT library ") + kLibraryName + " has no " + name +
            ": install a libmosquitto1 of version 2.0 or later";
  return call != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // Never unloaded: its TLS libraries keep state for the process's lifetime.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  // The table stays all null here; dlerror explains why dlopen failed.
  if (handle == nullptr) {
    const char* why = dlerror();
    loaded.error = std::string("--mqtt needs the MQTT library ") + kLibraryName +
                   ", which cannot be loaded (" + (why != nullptr ? why : "unknown reason") +
                   "): install the libmosquitto1 package";
    return loaded;
  }
  MosquittoLibrary& c = loaded.calls;
  std::string& e = loaded.error;
  // Every name is tried even after one fails, but `e` keeps only the first error.
  Resolve(handle, "mosquitto_lib_init", c.lib_init, e);
  Resolve(handle, "mosquitto_new", c.new_client, e);
  Resolve(handle, "mosquitto_destroy", c.destroy, e);
  Resolve(handle, "mosquitto_int_option", c.int_option, e);
  Resolve(handle, "mosquitto_max_inflight_messages_set", c.max_inflight_messages_set, e);
  Resolve(handle, "mosquitto_will_set", c.will_set, e);
  Resolve(handle, "mosquitto_username_pw_set", c.username_pw_set, e);
  Resolve(handle, "mosquitto_tls_set", c.tls_set, e);
  Resolve(handle, "mosquitto_connect_callback_set", c.connect_callback_set, e);
  Resolve(handle, "mosquitto_message_callback_set", c.message_callback_set, e);
  Resolve(handle, "mosquitto_publish_callback_set", c.publish_callback_set, e);
  Resolve(handle, "mosquitto_connect_async", c.connect_async, e);
  Resolve(handle, "mosquitto_socket", c.socket, e);
  Resolve(handle, "mosquitto_loop_read", c.loop_read, e);
  Resolve(handle, "mosquitto_loop_write", c.loop_write, e);
  Resolve(handle, "mosquitto_loop_misc", c.loop_misc, e);
  Resolve(handle, "mosquitto_want_write", c.want_write, e);
  Resolve(handle, "mosquitto_publish", c.publish, e);
  Resolve(handle, "mosquitto_subscribe", c.subscribe, e);
  Resolve(handle, "mosquitto_disconnect", c.disconnect, e);
  Resolve(handle, "mosquitto_connack_string", c.connack_string, e);
  Resolve(handle, "mosquitto_strerror", c.strerror, e);
  // lib_init runs only with a complete table; with any name missing the library is left
  // uninitialised.
  if (e.empty()) c.lib_init();
  return loaded;
}

}  // namespace

const MosquittoLibrary* LoadMosquitto(std::string& error) {
  // A failed load is kept too and never retried within this process.
  static const Loaded loaded = Load();  // Once, whichever thread comes first.
  if (!loaded.error.empty()) {
    error = loaded.error;
    return nullptr;
  }
  // Points into static storage, so it stays valid until the process ends.
  return &loaded.calls;
}
