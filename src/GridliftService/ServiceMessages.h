/*
 * Fixed texts that the HTTP front puts in its error answers and the worker stores with a failed
 * job.
 */
#pragma once

// Messages the service and its workers give; the recognition client shows them to the user.
namespace gridlift::messages {

constexpr const char *kUploadTooLarge = "The picture is larger than the recognition service accepts.";
constexpr const char *kPictureUnreadable = "The picture could not be read.";
constexpr const char *kPictureTooBig = "The picture has more pixels than the recognition service accepts.";
constexpr const char *kBadRequest = "The request to the recognition service is not valid.";
constexpr const char *kUnknownJob = "The recognition job is not known to the service.";
constexpr const char *kUnavailable = "The recognition service is not available.";
constexpr const char *kNotFinished = "The recognition job has not finished.";
constexpr const char *kTimeout = "The table recognition took too long and was stopped.";
// Also given when the recognizer exits with 0 but never reported being done, or when its workbook
// cannot be read.
constexpr const char *kCrashed = "The table recognition stopped unexpectedly.";
// Also given when the working folder or the picture file in it cannot be made.
constexpr const char *kNoEngine = "The table recognition program could not be started.";

} // namespace gridlift::messages
