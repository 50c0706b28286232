# Sanitizer settings for every run of a sanitizer build: tests (run-test.sh
# sources this), fuzz smoke runs and long fuzz runs (source it first).
# Kept in this one place so that CI and developers run with the same ones.
_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Leaks are reported, except those of the system libraries below Qt (font
# configuration, GLib, D-Bus), which keep caches for the life of the process.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$_support/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
unset _support
