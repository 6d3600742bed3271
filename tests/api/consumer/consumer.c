/*
 * Opens an engine with no data given, converts one text in context to pinyin with tone numbers and
 * writes it to standard output, returning 1 if a step fails.
 */
#include <lumetra/pinyin.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    lumetra_engine *engine = NULL;
    lumetra_session *session = NULL;
    lumetra_style style;
    const char *out = NULL;
    size_t size = 0;
    memset(&style, 0, sizeof style);
    style.struct_size = sizeof style;
    style.flags = LUMETRA_CONTEXT;
    style.tone = LUMETRA_TONE_NUMBERS;
    if (lumetra_engine_open(NULL, &engine, NULL) != LUMETRA_OK ||
        lumetra_session_new(engine, &style, &session) != LUMETRA_OK ||
        lumetra_convert(session, "银行行长", strlen("银行行长"), &out, &size) != LUMETRA_OK)
        return 1;
    /* Written before the session is freed. */
    fwrite(out, 1, size, stdout);
    lumetra_session_free(session);
    lumetra_engine_close(engine);
    return 0;
}
