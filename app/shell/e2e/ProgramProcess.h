#pragma once

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "appkit/Application.h"
#include "markdown/ImageLoader.h"
#include "shell/QuillcastApp.h"
#include "ui/qt/ImageDecoding.h"

namespace shelltest {

// The program as its entry point runs it, against the chat service at `chatURL`, in a process a
// benchmark started to measure it from outside. `watch` may hand back what watches it while it
// runs (a probe), kept until it ends.
inline int runProgramAgainst(
    const std::string& chatURL,
    const std::function<std::shared_ptr<void>(shell::QuillcastApp&)>& watch = {}) {
  int argc = 1;
  char name[] = "quillcast";
  char* argv[] = {name, nullptr};
  auto application = appkit::Application::create(argc, argv);
  if (!application) return 1;
  QCoreApplication::setApplicationName("Quillcast");
  markdown::DefaultImageLoader::shared().setDecoder(
      [](std::string_view bytes, std::size_t maxPixels) {
        return ui::qt::decodeImage(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            maxPixels * 4);
      });
  shell::QuillcastApp quillcast({chatURL, {}});
  const std::shared_ptr<void> watching = watch ? watch(quillcast) : nullptr;
  return quillcast.run(*application);
}

}  // namespace shelltest
