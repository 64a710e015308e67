#!/usr/bin/python3
"""Renders the lab view for the README: two simulated stations running tests,
with a few results behind them, in headless Chromium at 1366×768.

    lab_screenshot.py --lab ZELV_LAB --run ZELV_RUN --sim QDV2_SIM
                      --results ZELV_RESULTS --out PNG

Needs the PostgreSQL cluster of tests/results/pg_cluster.sh in
ZELV_TEST_PG_DIR (scripts/lab-screenshot.sh starts one). Uses the browser
tests' own lab: zelv-lab, qdv2-sim on a pseudo-terminal and zelv-run.
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True  # nothing left beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
from browser_test import Lab, Station, wait_until  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    for name in ('lab', 'run', 'sim', 'results', 'out'):
        parser.add_argument('--' + name, required=True)
    args = parser.parse_args()
    for name in ('lab', 'run', 'sim', 'results', 'out'):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    browser_test.ARGS = args
    lab = Lab()
    stations = []
    try:
        # A morning's results first: blanks, samples, one that scatters.
        earlier = [
            Station(lab, 'early1', ['--speed', '300', '--seed', '3'],
                    ['1:tube=8,mode=blank,preheat=0,measure=3',
                     '2:tube=9,mode=blank,preheat=0,measure=3',
                     '3:tube=8,sample=20261217,blank=100,weight=0.125,preheat=0,measure=3']),
            Station(lab, 'early2', ['--speed', '300', '--noise', '0.6', '--seed', '5'],
                    ['--port', '2', '4:tube=9,sample=20261218,blank=100,weight=0.125,preheat=0,measure=3',
                     '5:tube=12,sample=20261219,blank=100,weight=0.125,preheat=0,measure=3']),
        ]
        for station in earlier:
            station.results(180)
            station.stop()
        # Then two stations at work, slowly enough to be caught at it.
        stations = [
            Station(lab, 'now1', ['--speed', '8', '--absent', '6'],
                    ['1:tube=8,sample=20261220,blank=100,weight=0.125',
                     '2:tube=9,sample=20261221,blank=100,weight=0.125',
                     '4:tube=12,mode=blank']),
            Station(lab, 'now2', ['--speed', '8', '--absent', '5,6'],
                    ['--port', '2', '1:tube=8,sample=20261222,blank=100,weight=0.125',
                     '3:tube=9,mode=blank']),
        ]
        driver = lab.driver
        driver.get(lab.base + '/')

        def running(port):
            return len(driver.find_elements(
                By.CSS_SELECTOR, f'[data-station$=" {port}"] [data-unit][data-state="running"]'))
        wait_until('both stations run their units', lambda: running('COM1') >= 3 and running('COM2') >= 2, 120)
        wait_until('the units show their progress', lambda: len([
            e for e in driver.find_elements(By.CSS_SELECTOR, '.unit-progress') if e.text]) >= 5, 120)
        wait_until('the charts are drawn', lambda: driver.execute_script(
            'return [...document.querySelectorAll(".chart img:not([hidden])")]'
            '.every(i => i.complete && i.naturalWidth > 0)'), 30)
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        driver.save_screenshot(args.out)
        print(f'wrote {args.out}')
    finally:
        for station in stations:
            station.stop()
        lab.close()


if __name__ == '__main__':
    main()
