/*
 * Creates the desktop application and, only once that succeeds, names it and hands the shared
 * image loader a decoder backed by Qt.
 */
#include "ApplicationStart.h"

#include <QCoreApplication>
#include <cstdint>
#include <span>
#include <string_view>

#include "markdown/ImageLoader.h"
#include "ui/qt/ImageDecoding.h"

namespace shell {

std::unique_ptr<appkit::Application> startApplication(int& argc, char** argv) {
  auto application = appkit::Application::create(argc, argv);
  // Without an application nothing else is set up, and the caller gets none.
  if (!application) return nullptr;
  QCoreApplication::setApplicationName("Quillcast");
  // Answers' images are decoded by Qt's image plugins.
  markdown::DefaultImageLoader::shared().setDecoder(
      [](std::string_view bytes, std::size_t maxPixels) {
        // The same bytes are viewed as unsigned bytes for the decoder.
        return ui::qt::decodeImage(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            maxPixels * 4);
      });
  return application;
}

}  // namespace shell
