/*
 * Answers from the environment variables alone, without asking the system further.
 */
#include "core/platform/SystemLanguage.h"

QString systemLanguageName() {
    return environmentLanguageName();
}
