/* Lumetra's reading engine: Chinese text to Hanyu Pinyin, from C.
 *
 * The stable interface of liblumetra-pinyin.so.1. C99; every string is
 * UTF-8 with its length (no terminating NUL is needed in input; output
 * strings are NUL-terminated as well). No function throws, prints, keeps
 * global or per-thread state, or installs a signal handler.
 *
 * An engine (the reading table and the user's words) is opened once and
 * never changes: any number of threads may use it at once. A session holds
 * one style and the buffers of its results; it is one thread's at a time.
 * What a session returns stays valid until its next call or its end.
 *
 * Versions: in 1.x, structs only grow at their end (each carries its own
 * size, which the caller sets to sizeof, so an older caller's smaller
 * struct is read as what it knows); enum values keep their numbers;
 * unknown flags or values give LUMETRA_E_ARGUMENT. The README's "Using the
 * engine from C, C++ and Python" shows it at work.
 */
#ifndef LUMETRA_PINYIN_H
#define LUMETRA_PINYIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define LUMETRA_API __attribute__((visibility("default")))
#else
#define LUMETRA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define LUMETRA_VERSION_MAJOR 1
#define LUMETRA_VERSION_MINOR 0

typedef enum lumetra_status {
    LUMETRA_OK = 0,
    LUMETRA_E_ARGUMENT = 1,         /* a null pointer, an unknown flag or value, a struct_size too small */
    LUMETRA_E_UTF8 = 2,             /* text that is not UTF-8, with LUMETRA_STRICT_UTF8 */
    LUMETRA_E_TABLE = 3,            /* the reading table cannot be read, is damaged or of another version */
    LUMETRA_E_WORDS_UNREADABLE = 4, /* a words file cannot be read */
    LUMETRA_E_WORDS_MALFORMED = 5,  /* a words file has a line that is wrong */
    LUMETRA_E_MEMORY = 6,
    LUMETRA_E_INTERNAL = 7
} lumetra_status;

/* How a syllable's tone is written. */
typedef enum lumetra_tone {
    LUMETRA_TONE_MARKS = 0,        /* zhōng, lǜ, de */
    LUMETRA_TONE_NUMBERS = 1,      /* zhong1, lü4, de5 */
    LUMETRA_TONE_NONE = 2,         /* zhong, lü */
    LUMETRA_TONE_AFTER_VOWEL = 3   /* zho1ng, lü4, de: the digit after the letter that carries the mark */
} lumetra_tone;

/* What of a syllable is written. */
typedef enum lumetra_form {
    LUMETRA_FORM_PINYIN = 0,        /* the whole syllable */
    LUMETRA_FORM_INITIALS = 1,      /* its initial (zh, b; empty for 安): see LUMETRA_Y_W_INITIALS */
    LUMETRA_FORM_FINALS = 2,        /* its final, with the tone: ōng, üè for 略, ī for 一 */
    LUMETRA_FORM_FIRST_LETTERS = 3, /* its first letter: z for zhōng */
    LUMETRA_FORM_ZHUYIN = 4,        /* bopomofo: ㄓㄨㄥ, the light tone's dot before it (˙ㄉㄜ) */
    LUMETRA_FORM_WADE_GILES = 5     /* Wade-Giles: chung¹, ch'i², hsüeh², tzŭ⁴ (no digit: LUMETRA_TONE_NONE) */
} lumetra_form;

/* Style flags. */
#define LUMETRA_CONTEXT 0x01u       /* readings from the words around, as also with NAMES, BY_WORD or an
                                      engine with words (as lumetra-pinyin reads); else each character's one
                                      stored reading */
#define LUMETRA_SANDHI 0x02u        /* the tone changes of 一 and 不 */
#define LUMETRA_NAMES 0x04u         /* each run of characters is a personal name */
#define LUMETRA_BY_WORD 0x08u       /* pinyin written by word, as the orthography writes it */
#define LUMETRA_V 0x10u             /* ü written v */
#define LUMETRA_STRICT_UTF8 0x20u   /* invalid UTF-8 is LUMETRA_E_UTF8 (else read as U+FFFD) */
#define LUMETRA_Y_W_INITIALS 0x40u  /* initials: y and w count as initials (yī: y), as many programs do;
                                      without it, the strict table's: yī and wǔ have none */
#define LUMETRA_FLAGS_1_0 0x7Fu

/* What to open. Zero it, set struct_size = sizeof(lumetra_data), then the
 * fields wanted. */
typedef struct lumetra_data {
    size_t struct_size;
    /* The reading table; NULL: $LUMETRA_TABLE, else the one installed with
     * the library (beside it, then in the installed data folder). */
    const char *table_path;
    /* Words files read in order, a later entry replacing an earlier one
     * (the format: lumetra-pinyin(1), "The user's words"). */
    const char *const *words_files;
    size_t words_file_count;
    /* Words given as text, read after the files. */
    const char *words_text;
    size_t words_text_size;
    /* Non-zero: the per-user words file ($XDG_CONFIG_HOME/lumetra/words.txt)
     * is read first, as the programs do. */
    int user_file;
    /* Non-zero: the table is mapped rather than copied, so that the
     * processes that open it share one copy in memory (a server's workers).
     * The file must then not be cut or rewritten in place while an engine
     * has it open (replacing it under a new name, as packages do, is
     * safe). Zero: read into memory of the engine's own. */
    int map_table;
} lumetra_data;

/* How to read and write. Zero it, set struct_size, then the fields. */
typedef struct lumetra_style {
    size_t struct_size;
    uint32_t flags; /* LUMETRA_CONTEXT | ... */
    lumetra_tone tone;
    lumetra_form form;
} lumetra_style;

/* What went wrong, for messages in any language. */
typedef enum lumetra_words_fault {
    LUMETRA_WORDS_NONE = 0,
    LUMETRA_WORDS_UNREADABLE = 1,      /* sys_errno says why */
    LUMETRA_WORDS_INVALID_UTF8 = 2,
    LUMETRA_WORDS_NOT_A_CHARACTER = 3, /* item, in word, is no character the table reads */
    LUMETRA_WORDS_NO_READING = 4,
    LUMETRA_WORDS_COUNT_MISMATCH = 5,  /* characters and syllables differ */
    LUMETRA_WORDS_UNKNOWN_SYLLABLE = 6, /* item is no syllable */
    LUMETRA_WORDS_EXTRA_FIELD = 7,     /* item follows the complete reading: one word a line */
    LUMETRA_WORDS_LINE_TOO_LONG = 8,   /* over 4096 bytes */
    LUMETRA_WORDS_FILE_TOO_LARGE = 9   /* over 16 MiB */
} lumetra_words_fault;

typedef struct lumetra_error {
    size_t struct_size;
    lumetra_status status;
    lumetra_words_fault words_fault;
    char file[1024];        /* the file at fault (truncated where longer) */
    uint32_t line;          /* 1-based; 0: the file as a whole */
    char word[256], item[64];
    uint32_t characters, syllables;
    int sys_errno;
    char message[512];      /* in English: "FILE:LINE: what is wrong" */
} lumetra_error;

typedef struct lumetra_engine lumetra_engine;
typedef struct lumetra_session lumetra_session;

/* Opens an engine (data NULL: the installed table alone). `error` may be
 * NULL; it is set whenever the result is not LUMETRA_OK. */
LUMETRA_API lumetra_status lumetra_engine_open(const lumetra_data *data, lumetra_engine **engine,
                                               lumetra_error *error);
/* Ends an engine; its sessions keep what they use alive. NULL is ignored. */
LUMETRA_API void lumetra_engine_close(lumetra_engine *engine);
/* The format version of the engine's table. */
LUMETRA_API uint32_t lumetra_table_format(const lumetra_engine *engine);

/* A session in a style (NULL: tone marks, the one stored reading). */
LUMETRA_API lumetra_status lumetra_session_new(const lumetra_engine *engine, const lumetra_style *style,
                                               lumetra_session **session);
LUMETRA_API void lumetra_session_free(lumetra_session *session);

/* The text converted as lumetra-pinyin writes it (lines kept): each read
 * character its reading and a space, or the text by word. */
LUMETRA_API lumetra_status lumetra_convert(lumetra_session *session, const char *utf8, size_t size,
                                           const char **out, size_t *out_size);

/* Where a character's reading came from. */
typedef enum lumetra_source {
    LUMETRA_SOURCE_NONE = 0,    /* not read: no Chinese character */
    LUMETRA_SOURCE_WORD = 1,    /* a word of the dictionary */
    LUMETRA_SOURCE_USER = 2,    /* one of the user's words */
    LUMETRA_SOURCE_RULE = 3,    /* a grammar or context rule */
    LUMETRA_SOURCE_DEFAULT = 4, /* the character's default, standing alone */
    LUMETRA_SOURCE_MODEL = 5,   /* the character's learned model */
    LUMETRA_SOURCE_NAME = 6     /* a personal name */
} lumetra_source;

/* One character of the input, in order, every character included. */
typedef struct lumetra_char {
    uint32_t begin, end;     /* its bytes in the input */
    const char *reading;     /* in the session's style; NULL: not read */
    uint32_t reading_size;
    uint32_t first_candidate; /* its readings in common use, the chosen one first: */
    uint16_t candidate_count; /* lumetra_candidate(first_candidate + i) */
    uint8_t source;          /* a lumetra_source */
    uint8_t word_start;      /* 1 where a word of two characters or more starts */
} lumetra_char;

LUMETRA_API lumetra_status lumetra_annotate(lumetra_session *session, const char *utf8, size_t size,
                                            const lumetra_char **chars, size_t *count);
/* A candidate reading of the last lumetra_annotate, in the style; NULL past
 * the end. */
LUMETRA_API const char *lumetra_candidate(const lumetra_session *session, uint32_t index, size_t *size);

/* What a word is. */
typedef enum lumetra_word_kind {
    LUMETRA_WORD_TABLE = 0, /* a word of the dictionary */
    LUMETRA_WORD_USER = 1,  /* one of the user's words */
    LUMETRA_WORD_ALONE = 2, /* a character standing alone */
    LUMETRA_WORD_NAME = 3,  /* a personal name */
    LUMETRA_WORD_OTHER = 4  /* text that is not read: punctuation, Latin, digits */
} lumetra_word_kind;

/* One word, in order. Without LUMETRA_BY_WORD the word cut, `written` the
 * syllables of a word in the style one after another; with it the written
 * words, `written` as the line writes it ("Běijīng", "."). */
typedef struct lumetra_word {
    uint32_t begin, end; /* its bytes in the input */
    const char *written;
    uint32_t written_size;
    uint8_t kind;        /* a lumetra_word_kind */
    uint8_t word_class;  /* its part of speech: 0 other, 1 noun, 2 verb, ... (the README's list) */
} lumetra_word;

LUMETRA_API lumetra_status lumetra_words(lumetra_session *session, const char *utf8, size_t size,
                                         const lumetra_word **words, size_t *count);

/* A key that orders texts by their readings in context, as a dictionary
 * orders them: memcmp on two keys gives the order (重庆 under c, before
 * 传说 since chong < chuan). First the syllables' letters (ü as u; other
 * text as its lower-case bytes, so digits come first), then ü after u
 * and the tones (1-4, the light tone last), then the text itself. Valid
 * until the session's next call. */
LUMETRA_API lumetra_status lumetra_sort_key(lumetra_session *session, const char *utf8, size_t size,
                                            const char **key, size_t *key_size);
/* The order of two texts by lumetra_sort_key: *result < 0, 0 or > 0. */
LUMETRA_API lumetra_status lumetra_compare(lumetra_session *session, const char *a, size_t a_size, const char *b,
                                           size_t b_size, int *result);

/* Whether `query` finds `text` by its readings, as a search box does: the
 * query's letters, case ignored, spell characters one after another from
 * any character on, each by its whole syllable or a start of it (微信:
 * "wx", "weix", "weixin", "wxin"; "xin" finds it too), with any reading in
 * common use of a character counting (重庆: "cq" and "zq"); u or v for ü;
 * a space or an apostrophe in the query ends a syllable ("xi'an" is 西安,
 * not 先). Other characters of the text match themselves. *begin and *end
 * (may be NULL) are the bytes of the first match; *matched is 0 without one. */
LUMETRA_API lumetra_status lumetra_match(lumetra_session *session, const char *text, size_t size, const char *query,
                                         size_t query_size, int *matched, uint32_t *begin, uint32_t *end);

/* "1.0.0". */
LUMETRA_API const char *lumetra_version(void);
/* An English name for a status ("LUMETRA_E_TABLE: ..."). */
LUMETRA_API const char *lumetra_status_text(lumetra_status status);

#ifdef __cplusplus
}
#endif

#endif
