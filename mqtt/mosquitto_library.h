#pragma once
// libmosquitto, loaded when an MQTT connection is first made rather than
// linked: linked, it and the TLS libraries it pulls in (libssl, libcrypto:
// some 1.7 MB resident) would be loaded in every run of the panel, most of
// which never use MQTT. The calls keep the library's own names and types.
#include <mosquitto.h>

#include <string>

struct MosquittoLibrary {
  decltype(&::mosquitto_lib_init) lib_init;
  decltype(&::mosquitto_new) new_client;
  decltype(&::mosquitto_destroy) destroy;
  decltype(&::mosquitto_int_option) int_option;
  decltype(&::mosquitto_max_inflight_messages_set) max_inflight_messages_set;
  decltype(&::mosquitto_will_set) will_set;
  decltype(&::mosquitto_username_pw_set) username_pw_set;
  decltype(&::mosquitto_tls_set) tls_set;
  decltype(&::mosquitto_connect_callback_set) connect_callback_set;
  decltype(&::mosquitto_message_callback_set) message_callback_set;
  decltype(&::mosquitto_publish_callback_set) publish_callback_set;
  decltype(&::mosquitto_connect_async) connect_async;
  decltype(&::mosquitto_socket) socket;
  decltype(&::mosquitto_loop_read) loop_read;
  decltype(&::mosquitto_loop_write) loop_write;
  decltype(&::mosquitto_loop_misc) loop_misc;
  decltype(&::mosquitto_want_write) want_write;
  decltype(&::mosquitto_publish) publish;
  decltype(&::mosquitto_subscribe) subscribe;
  decltype(&::mosquitto_disconnect) disconnect;
  decltype(&::mosquitto_connack_string) connack_string;
  decltype(&::mosquitto_strerror) strerror;
};

// The library, loaded and initialised once per process (thread-safe). Null,
// with `error` naming what is missing and what to install, when it cannot
// be loaded.
const MosquittoLibrary* LoadMosquitto(std::string& error);
