// Intentionally empty: the benchmark measures when the first script runs.
