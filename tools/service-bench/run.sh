#!/usr/bin/env bash
# Measures the recognition service on this machine: redis-server, one
# gridlift-service over TLS and 1, 2, 4 and 8 workers (one OCR thread each),
# then the client's latency against the embedded engine, then CLIENTS=200
# concurrent clients. Usage: tools/service-bench/run.sh PICTURE [JOBS]
# LATENCY_ONLY=1 runs the latency comparison alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${GRIDLIFT_BUILD_DIR:-$top/build}/bin
picture=$1
jobs=${2:-48}
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
redis_port=$((20000 + RANDOM % 20000))
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no --dir "$work" >/dev/null &
pids+=($!)
sleep 0.5
common=(--redis.port="$redis_port")
"$bin/gridlift-service" "${common[@]}" --http.listen_host=127.0.0.1 --http.listen_port=0 --http.threads=256 \
    --http.cert_file="$work/cert.pem" --http.key_file="$work/key.pem" >"$work/service.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/service.out" 2>/dev/null && break; sleep 0.1; done
port=$(awk '/listening/ {print $2}' "$work/service.out")
endpoint="https://127.0.0.1:$port/service"
bench=("$bin/gridlift-service-bench" --endpoint "$endpoint" --ca "$work/cert.pem")

workers=()
start_workers() {
    while [ "${#workers[@]}" -lt "$1" ]; do
        "$bin/gridlift-worker" "${common[@]}" --worker.recognizer_threads=1 --worker.block_ms=100 2>/dev/null &
        workers+=($!)
        pids+=($!)
    done
    sleep 0.5
}
if [ -z "${LATENCY_ONLY:-}" ]; then
echo "== throughput (workers = clients)"
for n in 1 2 4 8; do
    start_workers "$n"
    "${bench[@]}" --clients "$n" --jobs "$jobs" "$picture"
done
echo "== 200 concurrent clients, 8 workers"
"${bench[@]}" --clients 200 --jobs 400 "$picture"
fi
echo "== latency of one job at a time: embedded engine, then the service (one worker, OCR threads as embedded)"
for w in "${workers[@]}"; do kill "$w"; done
[ "${#workers[@]}" -gt 0 ] && wait "${workers[@]}" 2>/dev/null || true
"$bin/gridlift-worker" "${common[@]}" 2>/dev/null &
pids+=($!)
sleep 0.5
for round in 1 2; do
    "$bin/gridlift-service-bench" --endpoint embedded --clients 1 --jobs 20 "$picture"
    "${bench[@]}" --clients 1 --jobs 20 "$picture"
done
