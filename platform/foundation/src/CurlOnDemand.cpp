// libcurl, loaded with the program's first request rather than at its start. libcurl brings
// OpenSSL, GnuTLS, Kerberos and LDAP with it: linked, they cost every start some milliseconds
// and keep ~6 MB resident in a program that may sit in the tray all day without a request.
// The functions below are the part of libcurl's interface this program calls, each forwarded to
// libcurl's own once it is loaded (on the HTTP thread: see CurlEngine::run).
#define CURL_DISABLE_TYPECHECK  // the checking macros would stand for the functions defined here
#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/crypto.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// OpenSSL, which libcurl brings, frees its state in an exit handler of its own, while the HTTP
// thread may still be inside it: the program crashed on its way out. Told first, it leaves its
// state to the exit itself. Called through the loader, so that the start does not load it.
void keepTlsStateThroughExit() {
  void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!crypto) return;  // a libcurl built on another TLS library
  if (auto init =
          reinterpret_cast<decltype(&OPENSSL_init_crypto)>(dlsym(crypto, "OPENSSL_init_crypto"))) {
    init(OPENSSL_INIT_NO_ATEXIT, nullptr);
  }
}

void* library() {
  static void* const handle = [] {
    keepTlsStateThroughExit();
    void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "Quillcast: cannot load libcurl: %s\n", dlerror());
      std::abort();
    }
    return h;
  }();
  return handle;
}

template <class F>
F resolve(const char* name) {
  void* symbol = dlsym(library(), name);
  if (!symbol) {
    std::fprintf(stderr, "Quillcast: libcurl has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(symbol);
}

}  // namespace

// Each resolves its own function once.
#define CURL_FORWARD(name) static const auto real = resolve<decltype(&::name)>(#name)

// libcurl declares its variadic functions with an enumeration before the `...`. Its enumerations
// are int-sized, as the int they promote to, so the arguments after one are found where va_start
// looks; clang warns of enumerations in general.
static_assert(sizeof(CURLoption) == sizeof(int) && sizeof(CURLINFO) == sizeof(int));
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  CURL_FORWARD(curl_global_init);
  return real(flags);
}

CURLM* curl_multi_init() {
  CURL_FORWARD(curl_multi_init);
  return real();
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  CURL_FORWARD(curl_multi_cleanup);
  return real(multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  CURL_FORWARD(curl_multi_add_handle);
  return real(multi, easy);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  CURL_FORWARD(curl_multi_remove_handle);
  return real(multi, easy);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  CURL_FORWARD(curl_multi_perform);
  return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount,
                          int timeoutMs, int* ready) {
  CURL_FORWARD(curl_multi_poll);
  return real(multi, extra, extraCount, timeoutMs, ready);
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  CURL_FORWARD(curl_multi_wakeup);
  return real(multi);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  CURL_FORWARD(curl_multi_info_read);
  return real(multi, queued);
}

CURL* curl_easy_init() {
  CURL_FORWARD(curl_easy_init);
  return real();
}

void curl_easy_cleanup(CURL* easy) {
  CURL_FORWARD(curl_easy_cleanup);
  real(easy);
}

// The option's number says the type of its one argument, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  CURL_FORWARD(curl_easy_setopt);
  std::va_list arguments;
  va_start(arguments, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = real(easy, option, va_arg(arguments, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = real(easy, option, va_arg(arguments, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = real(easy, option, va_arg(arguments, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = real(easy, option, va_arg(arguments, curl_off_t));
  } else {
    result = real(easy, option, va_arg(arguments, void*));
  }
  va_end(arguments);
  return result;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  CURL_FORWARD(curl_easy_getinfo);
  std::va_list arguments;
  va_start(arguments, info);
  void* const out = va_arg(arguments, void*);
  va_end(arguments);
  return real(easy, info, out);
}

CURLcode curl_easy_pause(CURL* easy, int bitmask) {
  CURL_FORWARD(curl_easy_pause);
  return real(easy, bitmask);
}

const char* curl_easy_strerror(CURLcode code) {
  CURL_FORWARD(curl_easy_strerror);
  return real(code);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  CURL_FORWARD(curl_slist_append);
  return real(list, text);
}

void curl_slist_free_all(struct curl_slist* list) {
  CURL_FORWARD(curl_slist_free_all);
  real(list);
}

}  // extern "C"

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
