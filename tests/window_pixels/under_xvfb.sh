# Sourced by the Xvfb checks here: skips (exit 77) without the tools, and
# runs the sourcing script again inside its own X server, with --inside
# before its arguments.
for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done

if [[ ${1:-} != --inside ]]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --inside "$@"
fi
