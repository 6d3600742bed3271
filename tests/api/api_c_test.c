/* The C interface from C99: only include/ on the include path, only the
 * shared library linked. Each case prints what failed; the exit status is
 * the number of failures. */
#include "lumetra/pinyin.h"

#include <stdio.h>
#include <string.h>

/* Raised by CHECK and by the comparison in Converts, and returned by main, so zero means that
   everything held. */
static int failures = 0;

/* A failed check is counted and the function goes on, so code that depends on a checked value
   needs its own guard. The do/while makes the macro one statement, usable with a semicolon after
   an if. */
#define CHECK(cond)                                                                                                  \
    do {                                                                                                             \
        if (!(cond)) {                                                                                               \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond);                                                \
            ++failures;                                                                                              \
        }                                                                                                            \
    } while (0)

/* The structure is zeroed before its fields are set, so a field not named here is zero, and
   struct_size tells the library how large a structure the caller was built with. */
static lumetra_style Style(uint32_t flags, lumetra_tone tone, lumetra_form form)
{
    lumetra_style s;
    memset(&s, 0, sizeof s);
    s.struct_size = sizeof s;
    s.flags = flags;
    s.tone = tone;
    s.form = form;
    return s;
}

/* Each case gets a session of its own, because the style is given when the session is made. The
   output is compared and printed before the session is freed. */
static void Converts(lumetra_engine *engine)
{
    static const struct {
        uint32_t flags;
        lumetra_tone tone;
        lumetra_form form;
        const char *in, *out;
    } cases[] = {
        {LUMETRA_CONTEXT, LUMETRA_TONE_NUMBERS, LUMETRA_FORM_PINYIN, "银行行长", "yin2 hang2 hang2 zhang3 "},
        {LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN, "行走\r\n重庆", "xíng zǒu \r\nchóng qìng "},
        {LUMETRA_CONTEXT | LUMETRA_SANDHI, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN, "不是", "bú shì "},
        {LUMETRA_CONTEXT | LUMETRA_BY_WORD, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN, "我们明天去北京。",
         "Wǒmen míngtiān qù Běijīng."},
        {LUMETRA_CONTEXT, LUMETRA_TONE_NONE, LUMETRA_FORM_FIRST_LETTERS, "微信", "w x "},
        {LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_ZHUYIN, "中国", "ㄓㄨㄥ ㄍㄨㄛˊ "},
        {0, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN, "你好，世界", "nǐ hǎo ，shì jiè "},
        {LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN, "", ""},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const lumetra_style style = Style(cases[i].flags, cases[i].tone, cases[i].form);
        lumetra_session *session = NULL;
        const char *out = NULL;
        size_t size = 0;
        CHECK(lumetra_session_new(engine, &style, &session) == LUMETRA_OK);
        CHECK(lumetra_convert(session, cases[i].in, strlen(cases[i].in), &out, &size) == LUMETRA_OK);
        /* The sizes are compared before the bytes, so memcmp never reads past the end of the
           expected text. The null test also covers the last case: empty input must give a pointer
           that is not null, with size 0. */
        if (out == NULL || size != strlen(cases[i].out) || memcmp(out, cases[i].out, size) != 0) {
            fprintf(stderr, "case %u: '%s' gave '%s', not '%s'\n", (unsigned)i, cases[i].in, out ? out : "(null)",
                    cases[i].out);
            ++failures;
        }
        lumetra_session_free(session);
    }
}

/* Offsets are in bytes of the UTF-8 text: 'a' is 0 to 1, 行 is 1 to 4, 长 is 4 to 7 and the line
   feed begins at 7, which makes four entries. Entries without a reading are still listed. */
static void Annotates(lumetra_engine *engine)
{
    const lumetra_style style = Style(LUMETRA_CONTEXT, LUMETRA_TONE_NUMBERS, LUMETRA_FORM_PINYIN);
    lumetra_session *session = NULL;
    const lumetra_char *chars = NULL;
    size_t count = 0, size = 0;
    const char *text = "a行长\n";
    CHECK(lumetra_session_new(engine, &style, &session) == LUMETRA_OK);
    CHECK(lumetra_annotate(session, text, strlen(text), &chars, &count) == LUMETRA_OK);
    CHECK(count == 4);
    /* CHECK does not stop the function, so this keeps the indexing below inside the array when the
       count is wrong. */
    if (count == 4) {
        CHECK(chars[0].reading == NULL && chars[0].begin == 0 && chars[0].end == 1);
        CHECK(chars[1].begin == 1 && chars[1].end == 4 && chars[1].word_start == 1);
        CHECK(chars[1].reading && strcmp(chars[1].reading, "hang2") == 0);
        CHECK(chars[2].reading && strcmp(chars[2].reading, "zhang3") == 0 && chars[2].word_start == 0);
        CHECK(chars[2].source == LUMETRA_SOURCE_WORD);
        CHECK(chars[3].reading == NULL && chars[3].begin == 7); /* the line feed */
        /* 行: hang2 first, xing2 among the others */
        CHECK(chars[1].candidate_count >= 2);
        /* first_candidate is an index to pass to lumetra_candidate, not a pointer. The size
           excludes the terminator: 5 for "hang2". */
        CHECK(strcmp(lumetra_candidate(session, chars[1].first_candidate, &size), "hang2") == 0 && size == 5);
        /* An index out of range gives NULL and also resets size, which still held 5 from the call
           above. */
        CHECK(lumetra_candidate(session, 100000, &size) == NULL && size == 0);
    }
    lumetra_session_free(session);
}

static void Fails(void)
{
    lumetra_data data;
    lumetra_error error;
    /* Starts as a pointer that is not null, so that the check for NULL below proves a failed open
       clears it. */
    lumetra_engine *engine = (lumetra_engine *)1;
    lumetra_session *session = NULL;
    lumetra_style style = Style(LUMETRA_CONTEXT, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN);
    /* The second line has one character and two syllables, which are the numbers the error must
       report. */
    const char *words = "银行 yin2 hang2\n长 chang2 zhang3\n";
    const char *out = NULL;
    size_t size = 0;

    memset(&data, 0, sizeof data);
    data.struct_size = sizeof data;
    memset(&error, 0, sizeof error);
    error.struct_size = sizeof error;
    data.table_path = "/nonexistent/readings.dat";
    CHECK(lumetra_engine_open(&data, &engine, &error) == LUMETRA_E_TABLE);
    CHECK(engine == NULL && error.status == LUMETRA_E_TABLE && strstr(error.message, "/nonexistent") != NULL);

    /* A words line with a syllable too many: where and what. */
    data.table_path = NULL;
    /* With the path back to NULL, the words are the only thing left that can make the open fail. */
    data.words_text = words;
    data.words_text_size = strlen(words);
    CHECK(lumetra_engine_open(&data, &engine, &error) == LUMETRA_E_WORDS_MALFORMED);
    CHECK(error.line == 2 && error.words_fault == LUMETRA_WORDS_COUNT_MISMATCH && error.characters == 1 &&
          error.syllables == 2 && strstr(error.message, "2 syllables") != NULL);

    data.struct_size = 8; /* a caller that knows less than 1.0 did */
    /* The error argument may be NULL; the status is then all the caller gets. */
    CHECK(lumetra_engine_open(&data, &engine, NULL) == LUMETRA_E_ARGUMENT);
    CHECK(lumetra_engine_open(NULL, NULL, NULL) == LUMETRA_E_ARGUMENT);

    CHECK(lumetra_engine_open(NULL, &engine, &error) == LUMETRA_OK);
    style.flags = 0x80000000u; /* unknown */
    CHECK(lumetra_session_new(engine, &style, &session) == LUMETRA_E_ARGUMENT && session == NULL);
    /* The flag is a known one again, so what is refused here is the pair: writing by word together
       with the initials form. */
    style.flags = LUMETRA_BY_WORD;
    style.form = LUMETRA_FORM_INITIALS;
    CHECK(lumetra_session_new(engine, &style, &session) == LUMETRA_E_ARGUMENT);
    style = Style(LUMETRA_CONTEXT | LUMETRA_STRICT_UTF8, LUMETRA_TONE_MARKS, LUMETRA_FORM_PINYIN);
    CHECK(lumetra_session_new(engine, &style, &session) == LUMETRA_OK);
    /* 中 takes three bytes and the stray FF is the fourth. Under strict UTF-8 the whole call fails
       and out is set to NULL, with no partial text handed out. */
    CHECK(lumetra_convert(session, "中\xFF", 4, &out, &size) == LUMETRA_E_UTF8 && out == NULL);
    CHECK(lumetra_convert(session, NULL, 1, &out, &size) == LUMETRA_E_ARGUMENT);
    /* The engine closed first: the session keeps what it reads. */
    lumetra_engine_close(engine);
    /* Also shows that a session can be used again after failed conversions. The && keeps strcmp
       from running on out unless the call succeeded. */
    CHECK(lumetra_convert(session, "中", 3, &out, &size) == LUMETRA_OK && strcmp(out, "zhōng ") == 0);
    lumetra_session_free(session);
    lumetra_session_free(NULL);
    lumetra_engine_close(NULL);
}

int main(void)
{
    lumetra_engine *engine = NULL;
    lumetra_error error;
    memset(&error, 0, sizeof error);
    error.struct_size = sizeof error;
    /* Nothing else can run without an engine, so this is the one failure that ends the program at
       once. */
    if (lumetra_engine_open(NULL, &engine, &error) != LUMETRA_OK) {
        fprintf(stderr, "cannot open the engine: %s\n", error.message);
        return 1;
    }
    CHECK(strcmp(lumetra_version(), "1.0.0") == 0);
    CHECK(lumetra_table_format(engine) > 0);
    Converts(engine);
    Annotates(engine);
    lumetra_engine_close(engine);
    /* Opens and closes engines of its own, so it does not need the one closed above. */
    Fails();
    return failures;
}
