"""The Python package's speed next to the host's: group_many on one thread (and on several, to show
what threads give) against `quorvane group --threads 1`, and a Dask LocalCluster of one worker process
per core against `quorvane group` on all cores: its start-up (the cluster, then every worker preparing
the data) apart from runs on workers already prepared. On a shared machine the load moves from one
second to the next, so each cluster run is timed right after a host run on all cores writing its
output to a file, as the cluster writes its parts, and the median of the ratios counts; the ratio to
the host's earlier median writing nothing is shown beside it. Prints records/s and the ratio of
times (goal <= 1.5x).

  python_bench.py DATA REQUESTS LIBRARY HOST HOST_RATE_ONE_THREAD HOST_RATE_ALL_CORES"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from distributed import Client, LocalCluster

import quorvane
from quorvane import distributed


def rate_of(records, run):
    start = time.perf_counter()
    run()
    return records / (time.perf_counter() - start)


def main():
    data, requests, library, host = sys.argv[1:5]
    host_one, host_all = float(sys.argv[5]), float(sys.argv[6])
    with open(requests, "rb") as file:
        lines = file.read().splitlines()
    records = len(lines)
    rows = []
    with quorvane.Grouper(data, library) as grouper:
        for threads in (1, 4):
            rate = rate_of(records, lambda: sum(1 for _ in grouper.group_many(lines, threads=threads)))
            rows.append((f"group_many, {threads} thread{'s' if threads > 1 else ''}", rate, host_one))
    del lines
    cores = os.cpu_count()
    start = time.perf_counter()
    with LocalCluster(n_workers=cores, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
            Client(cluster) as client:
        started = time.perf_counter() - start
        first = _cluster_run(client, requests, data, library)
        pairs = []  # (host's time, the cluster's time)
        for _ in range(_PAIRS):
            pairs.append((_host_run(host, requests, data), _cluster_run(client, requests, data, library)))
    rows.append((f"Dask, {cores} workers, first run", records / first, host_all))
    ratios = sorted(dask / host for host, dask in pairs)
    median = sorted(pairs, key=lambda pair: pair[1] / pair[0])[len(pairs) // 2]
    dask_rate = records / sorted(dask for _, dask in pairs)[len(pairs) // 2]
    rows.append((f"Dask, {cores} workers, next runs", dask_rate, host_all))
    print(f"\n{'python':32} {'records/s':>12} {'host/s':>12} {'time ratio':>10}   (goal <= 1.5x)")
    for name, rate, base in rows:
        print(f"{name:32} {rate:12.0f} {base:12.0f} {base / rate:9.2f}x")
    print(f"the LocalCluster started in {started:.1f} s; the first run prepares the data in every worker")
    print(f"Dask next to `quorvane group` writing its file just before, {len(pairs)} pairs: "
          f"{' '.join(f'{r:.2f}x' for r in ratios)}, median {median[1] / median[0]:.2f}x "
          f"({median[0]:.2f} s host, {median[1]:.2f} s Dask; goal <= 1.5x)")


# Cluster runs after the first, each beside a host run.
_PAIRS = 5


def _host_run(host, requests, data):
    """Seconds of `quorvane group` on all cores writing its output file."""
    out_dir = tempfile.mkdtemp(prefix="quorvane-bench-")
    try:
        start = time.perf_counter()
        subprocess.run([host, "group", "--data", data, "-q", "-o", os.path.join(out_dir, "responses.jsonl"), requests],
                       check=True)
        return time.perf_counter() - start
    finally:
        shutil.rmtree(out_dir)


def _cluster_run(client, requests, data, library):
    """Seconds of group_files on the cluster, writing its parts and summary."""
    out_dir = tempfile.mkdtemp(prefix="quorvane-bench-")
    try:
        start = time.perf_counter()
        distributed.group_files(client, [requests], out_dir, data, library)
        return time.perf_counter() - start
    finally:
        shutil.rmtree(out_dir)


if __name__ == "__main__":
    main()
