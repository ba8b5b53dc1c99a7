/*
 * Keeps the message and its UTF-8 bytes, which what() hands out.
 */
#include "error.h"

Error::Error(QString message) : mMessage(std::move(message)), mWhat(mMessage.toUtf8()) {}
