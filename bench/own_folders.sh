# Sourced by the benchmark scripts. Every panel and state keeper a benchmark
# starts keeps its state and its token in folders of this run's own, removed
# at exit: never the user's ~/.local/state/stepper-panel or
# ~/.config/stepper-panel, where an automation run here (a far target B, a
# hundred cycles, no intermission) would become the next start's panel.
# Takes the EXIT trap; put other scratch files under $bench_scratch.
bench_scratch=$(mktemp -d)
trap 'rm -rf "$bench_scratch"' EXIT
export XDG_STATE_HOME=$bench_scratch/state XDG_CONFIG_HOME=$bench_scratch/config
mkdir -p "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"
