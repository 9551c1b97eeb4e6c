#include "recording/CKExportFiles.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void RaiseFor(const char* what, const std::string& name, plat::FileRefusal refusal, int error)
{
    throw new CKError(CKFileFailure::Named(what, name, CKFileFailure::Why(refusal, error)).c_str());
}

} // namespace

CKExportFiles::CKExportFiles() = default;

CKExportFiles::~CKExportFiles()
{
    Abandon();
}

void CKExportFiles::Begin(const std::vector<std::string>& names)
{
    Abandon();
    for (const std::string& name : names) {
        auto file = std::make_unique<plat::FileReplacement>();
        plat::FileRefusal refusal = plat::FileRefusal::None;
        // The descriptor stays here: the writers open the new file by its
        // name, and the commit makes what they wrote durable through it
        // before the file takes the old one's place.
        if (!file->Begin(name, refusal)) {
            const int error = errno;
            Abandon();
            RaiseFor("Error opening output file.", name, refusal, error);
        }
        files_.push_back(std::move(file));
    }
}

std::string CKExportFiles::WriteName(std::size_t k) const
{
    if (k >= files_.size())
        throw new CKError("Programming error: no export file begun for this name.");
    return files_[k]->WriteName();
}

void CKExportFiles::Commit()
{
    if (files_.empty())
        return;
    // The last named first: the data file before its header.
    std::vector<plat::FileReplacement*> order;
    for (auto k = files_.rbegin(); k != files_.rend(); ++k)
        order.push_back(k->get());
    const std::string name = files_.size() > 1 ? files_.front()->Target() + "\" and \"" + files_.back()->Target()
                                               : files_.front()->Target();
    const bool whole = plat::FileReplacement::CommitTogether(order);
    const int error = errno;
    const bool written = std::all_of(order.begin(), order.end(), [](const plat::FileReplacement* f) {
        return f->LastOutcome() == plat::FileReplacement::Outcome::Replaced;
    });
    // A file written in place may have run short of room on another disk.
    std::string room;
    for (const plat::FileReplacement* f : order)
        if (room.empty())
            room = f->RoomWords(error);
    files_.clear();
    if (!whole && written)
        throw new CKError(("The output " + std::string(order.size() > 1 ? "files" : "file") + " \"" + name + "\" " +
                           (order.size() > 1 ? "are" : "is") + " written, but may not survive a power cut: " +
                           std::strerror(error) + ".")
                              .c_str());
    if (!whole)
        throw new CKError(
            CKFileFailure::Named("Error replacing output file.", name, CKFileFailure::SystemWords(error) + room).c_str());
}

void CKExportFiles::Abandon()
{
    files_.clear();
}

void CKExportFiles::ShowChosenNames(CKError& error) const
{
    if (!error.message)
        return;
    std::string& text = *error.message;
    for (const auto& file : files_) {
        const std::string written = "\"" + file->WriteName() + "\"";
        const std::string chosen = "\"" + file->Target() + "\"";
        if (written == chosen)
            continue;
        for (std::size_t at = text.find(written); at != std::string::npos; at = text.find(written, at + chosen.size()))
            text.replace(at, written.size(), chosen);
    }
    // A writer that ran out of room wrote to a file written in place, whose
    // new content lies on another disk: which one is full is told too.
    for (const auto& file : files_) {
        for (const int error : {ENOSPC, EDQUOT}) {
            const std::string room = file->RoomWords(error);
            const std::string reason = "\"" + file->Target() + "\": " + CKFileFailure::SystemWords(error);
            const std::size_t at = text.find(reason);
            if (!room.empty() && at != std::string::npos && text.compare(at + reason.size(), room.size(), room) != 0)
                text.insert(at + reason.size(), room);
        }
    }
}
