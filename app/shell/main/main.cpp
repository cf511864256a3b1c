// The program: one instance per user, living in the tray.
#include <malloc.h>

#include <chrono>
#include <string>
#include <vector>

#include "ApplicationStart.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FreedMemory.h"
#include "shell/QuillcastApp.h"
#include "shell/SingleInstance.h"

int main(int argc, char** argv) {
  // One heap for every thread. Ours allocate little and seldom at the same moment, and a heap of
  // each thread's own keeps what it once held (the history read at start: megabytes for long
  // answers) beyond the reach of returnFreedMemory() while the program waits in the tray.
  mallopt(M_ARENA_MAX, 1);
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.find("://") != std::string::npos) urls.push_back(argument);
  }

  shell::QuillcastApp* program = nullptr;
  // Later starts come here: with URLs (a browser link, `quillcast quillcast://promptEditor`),
  // or without, from the applications menu, for the panel.
  auto start =
      shell::SingleInstance::acquire(shell::defaultSocketPlace(), shell::requestFor(urls),
                                     [&program](shell::InstanceRequest request) {
                                       if (!program) return;
                                       if (request.openPanel)
                                         program->delegate().applicationShouldHandleReopen();
                                       if (!request.urls.empty())
                                         program->delegate().application(request.urls);
                                     });
  // Another Quillcast runs and took the request, or it could not be asked (said on stderr).
  if (!start.instance) return start.handedOver ? 0 : 1;

  auto application = shell::startApplication(argc, argv);
  if (!application) return 1;

  shell::QuillcastApp quillcast;
  program = &quillcast;
  // The program then waits in the tray, mostly for days: what its start built and freed, and the
  // code only the start ran, need not stay with it. A second after launching, the start's last
  // work (the panel made ready on the loop's next turn, the capture's first look) is done.
  foundation::DispatchQueue::main().asyncAfter(std::chrono::seconds(1), [] {
    foundation::returnFreedMemory();
    foundation::releaseProgramPages();
  });
  const int code = quillcast.run(*application, urls);
  program = nullptr;
  return code;
}
