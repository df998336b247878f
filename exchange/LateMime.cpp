// GMime's functions as the program calls them, each going on to the
// library's own (LateLibrary.h); the type functions among them are called by
// GMime's cast and check macros. Without the library each throws MailError
// naming it, which the letter's sending or fetching reports as its failure.

// GLib's headers name members "signals", which Qt's keywords would rename.
#include <gmime/gmime.h>

#include "exchange/LateLibrary.h"

#include "core/Messages.h"
#include "exchange/LateLibraryNames.h"
#include "exchange/Mail.h"

namespace exchange {

namespace {

// Every function of GMime that the program calls; the link names any that
// is missing here.
#define ZB_MIME_FUNCTIONS(F) \
    F(g_mime_data_wrapper_new_with_stream) \
    F(g_mime_data_wrapper_write_to_stream) \
    F(g_mime_format_options_clone) \
    F(g_mime_format_options_free) \
    F(g_mime_format_options_set_newline_format) \
    F(g_mime_init) \
    F(g_mime_message_add_mailbox) \
    F(g_mime_message_get_from) \
    F(g_mime_message_new) \
    F(g_mime_message_set_date) \
    F(g_mime_message_set_mime_part) \
    F(g_mime_message_set_subject) \
    F(g_mime_multipart_add) \
    F(g_mime_multipart_new_with_subtype) \
    F(g_mime_object_get_type) \
    F(g_mime_object_to_string) \
    F(g_mime_parser_construct_message) \
    F(g_mime_parser_new_with_stream) \
    F(g_mime_part_get_content) \
    F(g_mime_part_get_filename) \
    F(g_mime_part_get_type) \
    F(g_mime_part_iter_free) \
    F(g_mime_part_iter_get_current) \
    F(g_mime_part_iter_new) \
    F(g_mime_part_iter_next) \
    F(g_mime_part_new_with_type) \
    F(g_mime_part_set_content) \
    F(g_mime_part_set_content_encoding) \
    F(g_mime_part_set_filename) \
    F(g_mime_stream_mem_get_byte_array) \
    F(g_mime_stream_mem_get_type) \
    F(g_mime_stream_mem_new) \
    F(g_mime_stream_mem_new_with_buffer) \
    F(internet_address_get_name) \
    F(internet_address_list_get_address) \
    F(internet_address_list_length) \
    F(internet_address_list_parse) \
    F(internet_address_mailbox_get_addr) \
    F(internet_address_mailbox_get_type)

// One member for each name in ZB_MIME_FUNCTIONS, called below under the library function's own
// name. A further GMime function needs both a line in that list and a definition in the extern "C"
// block, which reaches it through this struct.
struct MimeApi
{
    ZB_MIME_FUNCTIONS(ZB_LATE_MEMBER)
};

// The single way from the definitions below to the library. The first call, whichever function
// makes it, does the opening; later calls only test the result and use it.
const MimeApi &mimeApi()
{
    // A function-local static is initialised once even when threads race to it: the others wait
    // for the first. An empty optional counts as initialised too, so a failed opening is
    // remembered and not tried again in this process.
    static const std::optional<MimeApi> loaded = ZB_LATE_OPEN(MimeApi, ZB_MIME_FUNCTIONS, 0, MimeLibraryName);
    // Tested outside the initialiser, so that each call throws after a failed opening, not just
    // the first.
    if (!loaded)
        throw MailError(msgFormat(MsgId::LibraryNotLoaded, QString::fromUtf8(MimeLibraryName)));
    // The table is static, so the reference stays good after the return and between calls.
    return *loaded;
}

} // namespace

} // namespace exchange

using exchange::mimeApi;

extern "C" {

// The signature has to agree with GMime's header, which declares the same C name. The call inside
// must go through mimeApi(): the bare name would be this very definition, calling itself without
// end.
ZB_LATE_FUNCTION GMimeDataWrapper *g_mime_data_wrapper_new_with_stream(GMimeStream *stream,
                                                                       GMimeContentEncoding encoding)
{
    return mimeApi().g_mime_data_wrapper_new_with_stream(stream, encoding);
}

// The result is negative on failure and must be passed on as it is: ParseLetter leaves out an
// attachment whose content could not be written.
ZB_LATE_FUNCTION ssize_t g_mime_data_wrapper_write_to_stream(GMimeDataWrapper *wrapper, GMimeStream *stream)
{
    return mimeApi().g_mime_data_wrapper_write_to_stream(wrapper, stream);
}

ZB_LATE_FUNCTION GMimeFormatOptions *g_mime_format_options_clone(GMimeFormatOptions *options)
{
    return mimeApi().g_mime_format_options_clone(options);
}

ZB_LATE_FUNCTION void g_mime_format_options_free(GMimeFormatOptions *options)
{
    mimeApi().g_mime_format_options_free(options);
}

ZB_LATE_FUNCTION void g_mime_format_options_set_newline_format(GMimeFormatOptions *options, GMimeNewLineFormat newline)
{
    mimeApi().g_mime_format_options_set_newline_format(options, newline);
}

// initMime() calls this before the other GMime functions, so a missing library shows before a
// letter's objects are made. The throw leaves initMime()'s static unset: the next letter comes
// here again and gets the same error.
ZB_LATE_FUNCTION void g_mime_init()
{
    mimeApi().g_mime_init();
}

ZB_LATE_FUNCTION void g_mime_message_add_mailbox(GMimeMessage *message, GMimeAddressType type, const char *name,
                                                 const char *addr)
{
    mimeApi().g_mime_message_add_mailbox(message, type, name, addr);
}

// The list stays the message's own, so ParseLetter does not unref it, unlike the one from
// internet_address_list_parse.
ZB_LATE_FUNCTION InternetAddressList *g_mime_message_get_from(GMimeMessage *message)
{
    return mimeApi().g_mime_message_get_from(message);
}

ZB_LATE_FUNCTION GMimeMessage *g_mime_message_new(gboolean pretty_headers)
{
    return mimeApi().g_mime_message_new(pretty_headers);
}

ZB_LATE_FUNCTION void g_mime_message_set_date(GMimeMessage *message, GDateTime *date)
{
    mimeApi().g_mime_message_set_date(message, date);
}

ZB_LATE_FUNCTION void g_mime_message_set_mime_part(GMimeMessage *message, GMimeObject *mime_part)
{
    mimeApi().g_mime_message_set_mime_part(message, mime_part);
}

ZB_LATE_FUNCTION void g_mime_message_set_subject(GMimeMessage *message, const char *subject, const char *charset)
{
    mimeApi().g_mime_message_set_subject(message, subject, charset);
}

// The multipart takes its own reference to the part; the caller still drops the one it holds, as
// BuildPackLetter's GPtr does.
ZB_LATE_FUNCTION void g_mime_multipart_add(GMimeMultipart *multipart, GMimeObject *part)
{
    mimeApi().g_mime_multipart_add(multipart, part);
}

ZB_LATE_FUNCTION GMimeMultipart *g_mime_multipart_new_with_subtype(const char *subtype)
{
    return mimeApi().g_mime_multipart_new_with_subtype(subtype);
}

// Reached through the GMIME_OBJECT() casts, which name it nowhere in the calling code.
ZB_LATE_FUNCTION GType g_mime_object_get_type()
{
    return mimeApi().g_mime_object_get_type();
}

// The text is newly allocated and passes to the caller, who frees it with g_free.
ZB_LATE_FUNCTION char *g_mime_object_to_string(GMimeObject *object, GMimeFormatOptions *options)
{
    return mimeApi().g_mime_object_to_string(object, options);
}

ZB_LATE_FUNCTION GMimeMessage *g_mime_parser_construct_message(GMimeParser *parser, GMimeParserOptions *options)
{
    return mimeApi().g_mime_parser_construct_message(parser, options);
}

ZB_LATE_FUNCTION GMimeParser *g_mime_parser_new_with_stream(GMimeStream *stream)
{
    return mimeApi().g_mime_parser_new_with_stream(stream);
}

ZB_LATE_FUNCTION GMimeDataWrapper *g_mime_part_get_content(GMimePart *mime_part)
{
    return mimeApi().g_mime_part_get_content(mime_part);
}

// Null for a part without a file name, which ParseLetter takes as no attachment.
ZB_LATE_FUNCTION const char *g_mime_part_get_filename(GMimePart *mime_part)
{
    return mimeApi().g_mime_part_get_filename(mime_part);
}

// Behind GMIME_IS_PART() and GMIME_PART(), by which ParseLetter passes over the multiparts that
// the iterator also visits.
ZB_LATE_FUNCTION GType g_mime_part_get_type()
{
    return mimeApi().g_mime_part_get_type();
}

ZB_LATE_FUNCTION void g_mime_part_iter_free(GMimePartIter *iter)
{
    mimeApi().g_mime_part_iter_free(iter);
}

ZB_LATE_FUNCTION GMimeObject *g_mime_part_iter_get_current(GMimePartIter *iter)
{
    return mimeApi().g_mime_part_iter_get_current(iter);
}

ZB_LATE_FUNCTION GMimePartIter *g_mime_part_iter_new(GMimeObject *toplevel)
{
    return mimeApi().g_mime_part_iter_new(toplevel);
}

// FALSE once no part is left, which ends ParseLetter's loop; its "continue" statements come here
// as well.
ZB_LATE_FUNCTION gboolean g_mime_part_iter_next(GMimePartIter *iter)
{
    return mimeApi().g_mime_part_iter_next(iter);
}

ZB_LATE_FUNCTION GMimePart *g_mime_part_new_with_type(const char *type, const char *subtype)
{
    return mimeApi().g_mime_part_new_with_type(type, subtype);
}

ZB_LATE_FUNCTION void g_mime_part_set_content(GMimePart *mime_part, GMimeDataWrapper *content)
{
    mimeApi().g_mime_part_set_content(mime_part, content);
}

ZB_LATE_FUNCTION void g_mime_part_set_content_encoding(GMimePart *mime_part, GMimeContentEncoding encoding)
{
    mimeApi().g_mime_part_set_content_encoding(mime_part, encoding);
}

ZB_LATE_FUNCTION void g_mime_part_set_filename(GMimePart *mime_part, const char *filename)
{
    mimeApi().g_mime_part_set_filename(mime_part, filename);
}

// The array belongs to the stream, so its bytes must be copied before the stream is released.
ZB_LATE_FUNCTION GByteArray *g_mime_stream_mem_get_byte_array(GMimeStreamMem *mem)
{
    return mimeApi().g_mime_stream_mem_get_byte_array(mem);
}

ZB_LATE_FUNCTION GType g_mime_stream_mem_get_type()
{
    return mimeApi().g_mime_stream_mem_get_type();
}

ZB_LATE_FUNCTION GMimeStream *g_mime_stream_mem_new()
{
    return mimeApi().g_mime_stream_mem_new();
}

ZB_LATE_FUNCTION GMimeStream *g_mime_stream_mem_new_with_buffer(const char *buffer, size_t len)
{
    return mimeApi().g_mime_stream_mem_new_with_buffer(buffer, len);
}

ZB_LATE_FUNCTION const char *internet_address_get_name(InternetAddress *ia)
{
    return mimeApi().internet_address_get_name(ia);
}

// The address remains the list's; valid indexes run from 0 to the length less one, so a list of 2
// has 0 and 1.
ZB_LATE_FUNCTION InternetAddress *internet_address_list_get_address(InternetAddressList *list, int index)
{
    return mimeApi().internet_address_list_get_address(list, index);
}

ZB_LATE_FUNCTION int internet_address_list_length(InternetAddressList *list)
{
    return mimeApi().internet_address_list_length(list);
}

// Null when no address could be parsed, for which ParseRecipients returns an empty list.
ZB_LATE_FUNCTION InternetAddressList *internet_address_list_parse(GMimeParserOptions *options, const char *str)
{
    return mimeApi().internet_address_list_parse(options, str);
}

ZB_LATE_FUNCTION const char *internet_address_mailbox_get_addr(InternetAddressMailbox *mailbox)
{
    return mimeApi().internet_address_mailbox_get_addr(mailbox);
}

// Behind INTERNET_ADDRESS_IS_MAILBOX(), which tells a mailbox from a group: a group has no single
// address to ask for.
ZB_LATE_FUNCTION GType internet_address_mailbox_get_type()
{
    return mimeApi().internet_address_mailbox_get_type();
}

} // extern "C"
