/*
 * Checks the alert texts built from storage problems: files found unreadable at start, failed
 * saves, and chats moved to an archive. Each test passes plain structs to the alert builders and
 * compares the headline and informative text, mostly word for word, so a wording change in
 * StorageAlerts must be matched here.
 */
#include <gtest/gtest.h>

#include "shell/StorageAlerts.h"

namespace shell {
namespace {

using foundation::files::UnreadableFile;

TEST(StorageAlerts, OneAlertNamesEveryFileAndWhereItsCopyWent) {
  // Four cases in one list: a damaged file moved aside with default flags, one moved aside with
  // both flags set, one with no copy and the first flag at its default, and one with no copy and
  // that flag false. The settings path appears twice, and each entry still gets its own paragraph.
  const std::vector<UnreadableFile> files{
      {"/home/u/.config/Quillcast/defaults.json",
       "/home/u/.config/Quillcast/defaults.json.corrupt-20260101-090000",
       "its contents are damaged"},
      {"/home/u/Documents/Quillcast/QuillcastHistory.json",
       "/home/u/Documents/Quillcast/QuillcastHistory.json.corrupt-20260101-090000",
       "its contents are damaged", true, true},
      {"/home/u/Documents/Quillcast/QuillcastPrompts.json", std::nullopt, "Permission denied"},
      {"/home/u/.config/Quillcast/defaults.json", std::nullopt, "Input/output error", false}};
  const auto alert = unreadableFilesAlert(files);
  EXPECT_EQ(alert.messageText, "Quillcast could not read some of its files");
  // Paragraphs follow input order with a blank line between them, and one closing sentence ends
  // the whole text. With both flags set, the 'unchanged' note becomes its own sentence about
  // access rights. With no copy, the flag chooses between 'could not be moved aside' and 'left
  // where it is'.
  EXPECT_EQ(alert.informativeText,
            "Your settings (defaults.json) could not be read: its contents are damaged.\n"
            "It was moved aside, unchanged, to:\n"
            "/home/u/.config/Quillcast/defaults.json.corrupt-20260101-090000\n\n"
            "Your chat history (QuillcastHistory.json) could not be read: its contents are "
            "damaged.\n"
            "It was moved aside to:\n"
            "/home/u/Documents/Quillcast/QuillcastHistory.json.corrupt-20260101-090000\n"
            "Its contents are unchanged; at start Quillcast made it readable by you alone, as it "
            "does with all of its files.\n\n"
            "Your prompt presets (QuillcastPrompts.json) could not be read: Permission denied.\n"
            "It could not be moved aside either, so it stays at:\n"
            "/home/u/Documents/Quillcast/QuillcastPrompts.json\n"
            "Quillcast will not write over it.\n\n"
            "Your settings (defaults.json) could not be read: Input/output error.\n"
            "It was left where it is:\n"
            "/home/u/.config/Quillcast/defaults.json\n"
            "Quillcast will not write over it.\n\n"
            "Quillcast started without what the copies hold.");
  // The headline counts files: one entry reads 'one of its files', several read 'some'.
  EXPECT_EQ(unreadableFilesAlert({files[0]}).messageText,
            "Quillcast could not read one of its files");
}

TEST(StorageAlerts, ASaveFailureSaysWhatWasNotSavedWhereAndWhy) {
  const auto alert =
      saveFailureAlert({"/home/u/Documents/Quillcast/QuillcastPrompts.json", "No space left"});
  EXPECT_EQ(alert.messageText, "Quillcast could not save your prompt presets");
  EXPECT_TRUE(alert.informativeText.starts_with(
      "Writing /home/u/Documents/Quillcast/QuillcastPrompts.json failed: No space left."))
      << alert.informativeText;
  // A path the builder does not know by name is described by its file name.
  EXPECT_EQ(saveFailureAlert({"/x/other.json", "?"}).messageText,
            "Quillcast could not save the file other.json");
  // Trying again does not help a file that would be too large: the user is told what does.
  const auto tooLarge = saveFailureAlert(
      {"/home/u/Documents/Quillcast/QuillcastPrompts.json", "it would be larger", true});
  EXPECT_NE(tooLarge.informativeText.find("delete presets you no longer need"), std::string::npos)
      << tooLarge.informativeText;
  // With the third field set, the advice about disk space gives way to advice to delete presets.
  EXPECT_EQ(tooLarge.informativeText.find("disk space"), std::string::npos);
}

TEST(StorageAlerts, TheArchiveAlertSaysWhereAndTheArchiveIsNamedForWhatItHolds) {
  // 256 << 20 is 268435456 bytes, which the text must show as 256 MiB.
  const auto archived = historyArchivedAlert(
      "/home/u/Documents/Quillcast/QuillcastHistory.archived-2026-01-05.json", 256 << 20);
  EXPECT_EQ(archived.messageText, "Quillcast moved your oldest chats to an archive");
  EXPECT_NE(archived.informativeText.find(
                "past 256 MiB, more than Quillcast reads when it starts. So that it starts with "
                "your recent chats, the oldest ones were moved to:\n"
                "/home/u/Documents/Quillcast/QuillcastHistory.archived-2026-01-05.json\n"),
            std::string::npos)
      << archived.informativeText;

  // A failure to write the archive names what it holds.
  EXPECT_EQ(
      unsavedAtQuitAlert(core::SaveFailure{"/home/u/Documents/Quillcast/QuillcastHistory.archived-"
                                           "2026-01-05.json",
                                           "No space left on device"})
          .messageText,
      "Quillcast could not save the chats moved out of your history");
}

}  // namespace
}  // namespace shell
