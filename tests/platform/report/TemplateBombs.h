#pragma once

#include <QByteArray>

#include <sys/resource.h>

namespace reporttest {

// The highest resident memory of this process so far, in bytes.
inline qint64 PeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// More memory than refusing any template may take.
constexpr qint64 RefusalMemoryBound = 64 << 20;

// A template of about `bytes` bytes whose DTD declares one entity of 4,000
// characters and references it throughout a text object's attribute or its
// text: a few hundred kilobytes expand to gigabytes of characters.
inline QByteArray TemplateEntityBomb(qsizetype bytes, bool inAttribute)
{
    QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE report [<!ENTITY e \"" + QByteArray(4000, 'x') +
                     "\">]><report name=\"r\"><page name=\"Page1\"><band type=\"title\" height=\"10\">"
                     "<text x=\"0\" y=\"0\" w=\"5\" h=\"5\" font=\"";
    QByteArray references;
    references.reserve(bytes);
    // In lines, as an editor would show them.
    while (xml.size() + references.size() < bytes)
        references += "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\n";
    if (inAttribute)
        return xml + references + "\">x</text></band></page></report>";
    return xml + "Arial\">" + references + "</text></band></page></report>";
}

} // namespace reporttest
