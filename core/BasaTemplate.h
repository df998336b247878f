#pragma once

#include <QString>

namespace fb {
struct ConnectionParams;
}

// A new database is either made by running the creation script "basa.sql"
// (tens of seconds) or copied from a template that the build made from the
// same script beforehand ("basa.fdb" beside the program, a fraction of a
// second). The template holds nothing of a particular database: it is the
// script's result and no program has connected to it.

// The template's place beside a creation script: "basa.fdb" in its folder.
QString BasaTemplatePathFor(const QString &scriptPath);

// Makes the template: a new database at `path` made by running the script as
// `user`, with the program's page size and character sets. It is built under
// a temporary name and takes `path` only when finished; a file already there
// is replaced. Every user may read it. Throws fb::Error (or std::runtime_error for file errors).
void MakeBasaTemplate(const QString &scriptPath, const QString &path, const QString &user);

enum class TBasaTemplateCopy {
    Copied,       // the database is there, made from the template
    NotLocal,     // a server path: the server makes its databases itself
    NoTemplate,   // no template file
    Unsuitable,   // the template is unreadable, not of this version, has an owner other than the user, or was used
    Failed,       // the file could not be written
};

// Copies the template to the local database path of `params` when it is
// there and of `expectedVersion`: written under a temporary name readable by
// the user alone, checked by connecting to it as the user, and renamed into
// place. On any result but Copied nothing is left at the path nor beside it;
// `why` then tells why, for the log. An existing file at the path is never
// replaced.
TBasaTemplateCopy CopyBasaTemplate(const QString &templatePath, const fb::ConnectionParams &params,
                                   qint64 expectedVersion, QString *why = nullptr);
