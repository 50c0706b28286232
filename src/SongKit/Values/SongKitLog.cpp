/*
 * Defines the logging category whose messages can be filtered as "vesperon.songkit".
 */
#include "SongKitLog.h"

Q_LOGGING_CATEGORY(lcSongKit, "vesperon.songkit")
