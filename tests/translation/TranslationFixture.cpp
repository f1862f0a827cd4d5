// The fixture's window class is moc'ed from its header.
#include "tests/translation/TranslationFixture.h"
