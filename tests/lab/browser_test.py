#!/usr/bin/python3
"""The lab view as a lab sees it: zelv-lab on a PostgreSQL store, zelv-run
running tests on qdv2-sim over a pseudo-terminal and publishing its units, and
the page in a real headless Chromium (Debian's chromium, chromium-driver and
python3-selenium).

    browser_test.py --lab ZELV_LAB --run ZELV_RUN --sim QDV2_SIM --results ZELV_RESULTS

The PostgreSQL cluster is the one the test command starts for the results
tests (its folder in ZELV_TEST_PG_DIR); each run of this file makes a
database of its own there and drops it at the end.

The cases follow one station through its day, so they run in order: a
finished test seen when the page loads; a new test starting and a result
arriving while the page stays open; the station gone quiet; the store out of
reach and back. Every wait has a deadline.
"""
import argparse
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
import uuid

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None  # the programs, from the command line
OFFLINE_AFTER = 12  # s: above the stations' 10 s heartbeat, so a running one stays online
RED = 'rgb(198, 40, 40)'  # lab.css: --failed


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def wait_until(what, condition, timeout, interval=0.1):
    """Polls `condition` until it gives something true, or fails at the deadline."""
    deadline = time.monotonic() + timeout
    event = threading.Event()
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f'not within {timeout} s: {what}')
        event.wait(interval)


class Program:
    """A program the test starts, its output collected as it comes."""

    def __init__(self, args, env=None, cwd=None):
        self.args = args
        self.output = ''
        self._changed = threading.Condition()
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env=env, cwd=cwd)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in iter(self.process.stdout.readline, b''):
            with self._changed:
                self.output += raw.decode('utf-8', 'replace')
                self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def wait_for(self, pattern, timeout):
        """The first match of `pattern` in the output, waiting for it up to `timeout` s."""
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern)
        with self._changed:
            while True:
                match = regex.search(self.output)
                if match:
                    return match
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self._reader.is_alive()):
                    raise AssertionError(f'{os.path.basename(self.args[0])} did not print '
                                         f'{pattern!r} within {timeout} s:\n{self.output}')
                self._changed.wait(left)

    def finish(self, timeout):
        code = self.process.wait(timeout)
        self._reader.join(5)
        return code

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        self._reader.join(5)
        if not self._reader.is_alive():
            self.process.stdout.close()


class Relay:
    """A TCP relay in front of PostgreSQL that can be cut: the store out of
    reach for whoever reaches it through here, and back."""

    def __init__(self, target_port):
        self.target = ('127.0.0.1', target_port)
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(('127.0.0.1', 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.open = True
        self.lock = threading.Lock()
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                if not self.open:
                    client.close()
                    continue
                try:
                    server = socket.create_connection(self.target, 5)
                except OSError:
                    client.close()
                    continue
                self.sockets += [client, server]
            threading.Thread(target=self._pump, args=(client, server), daemon=True).start()

    def _pump(self, a, b):
        pair = {a: b, b: a}
        try:
            while True:
                ready, _, _ = select.select([a, b], [], [], 1)
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        raise OSError
                    pair[s].sendall(data)
        except (OSError, ValueError):
            for s in (a, b):
                try:
                    s.close()
                except OSError:
                    pass

    def cut(self):
        with self.lock:
            self.open = False
            for s in self.sockets:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            self.sockets = []

    def restore(self):
        with self.lock:
            self.open = True

    def close(self):
        self.cut()
        self.listener.close()


class Lab:
    """The store, zelv-lab and the browser, for the whole file."""

    def __init__(self):
        cluster = os.environ.get('ZELV_TEST_PG_DIR', '')
        if not cluster or not os.path.exists(os.path.join(cluster, 'url')):
            raise unittest.SkipTest('no PostgreSQL cluster (ZELV_TEST_PG_DIR)')
        self.dir = tempfile.mkdtemp(prefix='zelv-lab-browser-')
        self.env = dict(os.environ, TZ='UTC', PGPASSFILE=os.path.join(self.dir, 'pgpass'),
                        XDG_CONFIG_HOME=os.path.join(self.dir, 'config'))
        for name in ('ZELV_COM1', 'ZELV_COM2', 'ZELV_RESULTS_DB'):
            self.env.pop(name, None)
        with open(os.path.join(cluster, 'url')) as url:
            admin_url = url.read().strip()
        self.admin_url = admin_url
        self.database = 'lab_' + uuid.uuid4().hex
        server = admin_url.rsplit('/', 1)[0]
        # The store set up as a lab's is (zelv-results setup-roles): the
        # stations and the lab view as the station role, accounts as the
        # reviewer role.
        self.owner_url = f'{server}/{self.database}'
        self.store_url = self.owner_url.replace('//zelv@', '//zelv_station@', 1)
        self.reviewer_url = self.owner_url.replace('//zelv@', '//zelv_reviewer@', 1)
        self.pg_port = int(re.search(r':(\d+)/', admin_url).group(1))
        # zelv-lab reaches the store through a relay the test can cut; the
        # password file names the server on both ports.
        self.relay = Relay(self.pg_port)
        with open(os.path.join(cluster, 'pgpass')) as original:
            entry = original.read().strip()
        with open(os.open(self.env['PGPASSFILE'], os.O_WRONLY | os.O_CREAT, 0o600), 'w') as pgpass:
            pgpass.write(f'{entry}\n' + entry.replace(f':{self.pg_port}:', f':{self.relay.port}:') + '\n')
        self.psql(f'CREATE DATABASE {self.database}')
        self.lab_store_url = self.store_url.replace(f':{self.pg_port}/', f':{self.relay.port}/')
        init = subprocess.run([ARGS.results, '--db', self.owner_url, 'setup-roles', '--apply'],
                              env=self.env, cwd=self.dir, capture_output=True, timeout=60)
        if init.returncode != 0:
            raise RuntimeError(f'the store cannot be made: {init.stderr.decode()}')

        self.port = free_port()
        self.base = f'http://127.0.0.1:{self.port}'
        self.server = Program([ARGS.lab, '--db', self.lab_store_url, '--listen',
                               f'127.0.0.1:{self.port}', '--offline-after', str(OFFLINE_AFTER)],
                              env=self.env, cwd=self.dir)
        wait_until('zelv-lab answers', self._answers, 30)

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
        for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                    '--window-size=1366,768', '--lang=zh-CN'):
            options.add_argument(arg)
        options.add_experimental_option('prefs', {'intl.accept_languages': 'zh-CN,zh'})
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        service = Service(shutil.which('chromedriver') or '/usr/bin/chromedriver')
        self.driver = webdriver.Chrome(service=service, options=options)
        # The page as a 1366×768 screen shows it (the window's size counts its frame).
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 1366, 'height': 768, 'deviceScaleFactor': 1, 'mobile': False})

    def _answers(self):
        if self.server.process.poll() is not None:
            raise AssertionError(f'zelv-lab ended:\n{self.server.output}')
        try:
            with urllib.request.urlopen(self.base + '/api/texts', timeout=2) as response:
                return response.status == 200
        except (urllib.error.URLError, OSError):
            return False

    def psql(self, sql):
        bindirs = sorted(d for d in os.listdir('/usr/lib/postgresql'))
        psql = f'/usr/lib/postgresql/{bindirs[-1]}/bin/psql'
        subprocess.run([psql, '-q', '-v', 'ON_ERROR_STOP=1', self.admin_url, '-c', sql],
                       env=self.env, check=True, capture_output=True, timeout=60)

    def get_json(self, path):
        request = urllib.request.Request(self.base + path, headers={'Accept-Language': 'zh-CN'})
        with urllib.request.urlopen(request, timeout=10) as response:
            return json.loads(response.read().decode('utf-8'))

    def station(self, port='COM1'):
        """The station as zelv-lab has it, or None."""
        for station in self.get_json('/api/stations')['stations']:
            if station['host'] == socket.gethostname() and station['port'] == port:
                return station
        return None

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.server.stop()
            self.relay.close()
            try:
                self.psql(f'DROP DATABASE IF EXISTS {self.database} WITH (FORCE)')
            finally:
                shutil.rmtree(self.dir, ignore_errors=True)


class Station:
    """qdv2-sim on a pseudo-terminal and zelv-run driving it, publishing to the store."""

    def __init__(self, lab, name, sim_args, run_args):
        self.folder = os.path.join(lab.dir, name)
        os.makedirs(self.folder)
        line = os.path.join(self.folder, 'line')
        self.sim = Program([ARGS.sim, '--verbose', '--link', line] + sim_args, env=lab.env,
                           cwd=self.folder)
        self.sim.wait_for('/dev/', 10)
        env = dict(lab.env, ZELV_RESULTS_DB=lab.store_url)
        self.run = Program([ARGS.run, '--device', line, '--tube-file',
                            os.path.join(self.folder, 'qdv2.sav'), '--json'] + run_args,
                           env=env, cwd=self.folder)

    def results(self, timeout):
        """The JSON line of each unit, by unit number, once zelv-run has ended well."""
        code = self.run.finish(timeout)
        assert code == 0, f'zelv-run ended with {code}:\n{self.run.output}'
        units = {}
        for line in self.run.output.splitlines():
            if line.startswith('{'):
                result = json.loads(line)
                units[result['unit']] = result
        return units

    def stop(self):
        self.run.stop(signal.SIGKILL)
        self.sim.stop()


LAB = None


def setUpModule():
    global LAB
    LAB = Lab()


def tearDownModule():
    if LAB:
        LAB.close()


class LabPage(unittest.TestCase):
    """The cases share one lab and one station; unittest runs them by name."""

    key = f'{socket.gethostname()} COM1'
    finished = {}  # the first station's results, by unit
    running = None  # the station left running by the second case

    @classmethod
    def tearDownClass(cls):
        if cls.running:
            cls.running.stop()

    def setUp(self):
        self.driver = LAB.driver

    def need(self, what, have):
        # A case that builds on an earlier one which failed says so once there.
        if not have:
            self.skipTest(f'needs {what} from an earlier case')

    def ensure_page(self):
        """The page, loaded once and marked, so a reload would show."""
        if self.driver.execute_script('return window.testMark || null') is None:
            self.driver.get(LAB.base + '/')
            self.wait('the page is set up', lambda: self.driver.execute_script(
                'return !!window.labPage && !document.body.classList.contains("loading")'), 10)
            self.driver.execute_script('window.testMark = "still the same page"')

    def wait(self, what, condition, timeout):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.1).until(
                lambda driver: condition())
        except TimeoutException:
            logs = '\n'.join(str(e) for e in self.driver.get_log('browser'))
            self.fail(f'not within {timeout} s: {what}\nbrowser log:\n{logs}')

    def find(self, css):
        found = self.driver.find_elements(By.CSS_SELECTOR, css)
        return found[0] if found else None

    def unit(self, number):
        return self.find(f'[data-station="{self.key}"] [data-unit="{number}"]')

    def assertRed(self, element):
        # The browser gives "rgb(…)" or "rgba(…, 1)".
        background = element.value_of_css_property('background-color')
        self.assertEqual(re.findall(r'\d+', background)[:3], re.findall(r'\d+', RED), background)

    def row_with(self, text):
        """The results list's row that shows `text`, or None."""
        return self.driver.execute_script(
            'return [...document.querySelectorAll("#runs-body tr")]'
            '.find((row) => row.textContent.includes(arguments[0])) || null', text)

    def test_1_the_page_shows_a_station_and_its_results_when_it_loads(self):
        # A sample run whose flow times scatter (noise 1 s, limit 0.2 s) and
        # whose tube's blank was never measured here: two failed checks. And
        # a blank run of another tube (one timed run: nothing to scatter). Unit 6
        # is absent.
        station = Station(LAB, 'first', ['--speed', '300', '--noise', '1.0', '--seed', '7',
                                         '--absent', '6'],
                          ['1:tube=3,sample=31,blank=100,weight=0.125,measure=5',
                           '2:tube=8,mode=blank,preheat=0,measure=1'])
        try:
            type(self).finished = station.results(120)
        finally:
            station.stop()
        sample_run = self.finished[1]
        failed = sorted(c['name'] for c in sample_run['checks'] if not c['ok'])
        self.assertEqual(failed, ['blank_age', 'repeatability'], sample_run)
        # What the program left behind reaches zelv-lab before the page loads.
        wait_until('zelv-lab has the station with its last result',
                   lambda: (s := LAB.station()) and any(
                       (u.get('lastResult') or {}).get('run_id') == sample_run['run_id']
                       for u in s['units']), 15)

        self.driver.get(LAB.base + '/')
        self.wait('the texts and the station are in', lambda: self.unit(1), 10)
        self.assertEqual(self.driver.title, LAB.get_json('/api/texts')['texts']['title'])
        tiles = self.driver.find_elements(By.CSS_SELECTOR, f'[data-station="{self.key}"] [data-unit]')
        self.assertEqual([t.get_attribute('data-unit') for t in tiles], [str(n) for n in range(1, 7)])
        states = {n: self.unit(n).get_attribute('data-state') for n in (1, 2, 6)}
        self.assertEqual(states, {1: 'idle', 2: 'idle', 6: 'absent'})
        self.assertIn('00000031', self.unit(1).find_element(By.CLASS_NAME, 'unit-result').text)
        tags = self.unit(1).find_elements(By.CSS_SELECTOR, '.unit-result .check.failed')
        self.assertEqual(sorted(t.get_attribute('data-check') for t in tags),
                         ['blank_age', 'repeatability'])
        self.assertRed(tags[0])
        self.assertEqual(self.unit(2).find_elements(By.CSS_SELECTOR, '.check.failed'), [])

        # The list: the sample run with its failed checks in red, the blank
        # run without; the CSV link carries the filters.
        row = self.wait('the sample run is listed',
                        lambda: self.find(f'#runs-body tr[data-run="{sample_run["run_id"]}"]'), 10)
        tags = row.find_elements(By.CSS_SELECTOR, '.check.failed')
        self.assertEqual(sorted(t.get_attribute('data-check') for t in tags),
                         ['blank_age', 'repeatability'])
        for tag in tags:
            self.assertRed(tag)
        blank_row = self.find(f'#runs-body tr[data-run="{self.finished[2]["run_id"]}"]')
        self.assertIsNotNone(blank_row)
        self.assertEqual(blank_row.find_elements(By.CSS_SELECTOR, '.check.failed'), [])
        # Without accounts nothing waits for review: the section stays hidden.
        self.assertFalse(self.find('#pending-section').is_displayed())
        # The blank's tube with its age, within its limit.
        tube = self.wait('the blank is listed', lambda: self.find(
            f'#blanks-body tr[data-run="{self.finished[2]["run_id"]}"]'), 10)
        self.assertNotIn('stale', tube.get_attribute('class'))

        self.driver.execute_script('window.testMark = "still the same page"')

    def test_2_filters_narrow_the_list_and_the_csv_link(self):
        self.need('the first station\'s runs', self.finished)
        self.ensure_page()
        # (case, filter fields, runs listed)
        sample_id = self.finished[1]['run_id']
        blank_id = self.finished[2]['run_id']
        cases = [
            ('failed only', {'failed': True}, {sample_id}),
            ('blank mode', {'mode': 'blank'}, {blank_id}),
            ('tube 3', {'tube': '3'}, {sample_id}),
            ('unit 2', {'unit': '2'}, {blank_id}),
            ('nothing', {}, {sample_id, blank_id}),
        ]
        for name, fields, expected in cases:
            with self.subTest(name):
                self.driver.execute_script(
                    '''const form = document.getElementById("filters"); form.reset();
                       for (const [k, v] of Object.entries(arguments[0])) {
                         const field = form.elements[k];
                         if (field.type === "checkbox") field.checked = v; else field.value = v; }
                       form.dispatchEvent(new Event("change"));''', fields)
                self.wait(f'the list shows {expected}', lambda: set(self.driver.execute_script(
                    'return [...document.querySelectorAll("#runs-body tr")].map((r) => r.dataset.run)'))
                    == expected, 10)
                href = self.find('#csv-link').get_attribute('href')
                for key, value in fields.items():
                    self.assertIn(f'{key}={"1" if value is True else value}', href)
                with urllib.request.urlopen(href, timeout=10) as response:
                    self.assertTrue(response.headers['Content-Type'].startswith('text/csv'))
                    lines = response.read().decode('utf-8').strip().splitlines()
                self.assertEqual(len(lines) - 1, len(expected), lines)
        self.assertEqual(self.driver.execute_script('return window.testMark'), 'still the same page')

    def test_3_a_unit_that_starts_and_a_result_that_arrives_show_without_a_reload(self):
        self.ensure_page()
        loaded_at = self.driver.execute_script('return labPage.loadedAt')
        # Unit 1 runs long (a flow takes 5 s); unit 2 delivers a sample
        # result of a tube whose blank was never measured here.
        station = Station(LAB, 'second', ['--speed', '20', '--absent', '6'],
                          ['1:tube=3,sample=32,blank=100,weight=0.125,measure=5',
                           '2:tube=4,sample=42,blank=100,weight=0.125,preheat=0,measure=1'])
        type(self).running = station
        # The instrument has taken unit 1's start: the tile says so within 2 s.
        station.sim.wait_for(r'rx FF FE 02 01', 20)
        self.wait('unit 1 runs', lambda: self.unit(1).get_attribute('data-state') == 'running', 2)
        # "预热 1/2", "计时 2/3": the phase's text from the server, with its counts.
        texts = LAB.get_json('/api/texts')['texts']
        progress = '|'.join(re.escape(texts.get(key, key)).replace('%1', r'\d').replace('%2', r'\d')
                            for key in ('progressWarmup', 'progressTimed'))
        self.wait('unit 1 shows its progress', lambda: re.fullmatch(
            progress, self.unit(1).find_element(By.CLASS_NAME, 'unit-progress').text), 10)
        self.assertEqual(self.find(f'[data-station="{self.key}"]').get_attribute('data-online'), 'true')

        # Unit 2's result comes into the list by itself, its failed check red.
        self.wait('unit 2\'s result is listed', lambda: self.row_with('00000042'), 60)
        tag = self.driver.execute_script(
            'return arguments[0].querySelector(\'.check.failed[data-check="blank_age"]\')',
            self.row_with('00000042'))
        self.assertIsNotNone(tag)
        self.assertRed(tag)
        self.assertEqual(self.unit(1).get_attribute('data-state'), 'running')

        self.assertEqual(self.driver.execute_script('return labPage.loadedAt'), loaded_at)
        self.assertEqual(self.driver.execute_script('return window.testMark'), 'still the same page')

    def test_4_a_station_gone_quiet_shows_offline_with_when_it_was_last_seen(self):
        station = type(self).running
        self.need('a station at work', station and self.find(f'[data-station="{self.key}"]'))
        station.run.stop(signal.SIGKILL)  # no last word: only its silence tells
        quiet_since = time.monotonic()
        node = self.find(f'[data-station="{self.key}"]')
        self.wait('the station shows offline', lambda: node.get_attribute('data-online') == 'false',
                  OFFLINE_AFTER + 5)
        # Not before the heartbeat could be overdue (10 s the last one at most).
        self.assertGreater(time.monotonic() - quiet_since, OFFLINE_AFTER - 10 - 1)
        state = node.find_element(By.CLASS_NAME, 'station-state').text
        self.assertIn('离线', state)
        self.assertRegex(state, r'\d\d:\d\d:\d\d')
        station.stop()
        type(self).running = None
        self.assertEqual(self.driver.execute_script('return window.testMark'), 'still the same page')

    def test_5_the_store_out_of_reach_shows_a_banner_until_it_is_back(self):
        self.ensure_page()
        banner = self.find('#store-banner')
        self.assertFalse(banner.is_displayed())
        LAB.relay.cut()
        try:
            self.wait('the banner shows', banner.is_displayed, 40)
            self.assertIn('结果库不可达', banner.text)
        finally:
            LAB.relay.restore()
        self.wait('the banner goes', lambda: not banner.is_displayed(), 40)
        self.assertEqual(self.driver.execute_script('return window.testMark'), 'still the same page')


    def test_6_once_the_store_has_accounts_the_runs_waiting_for_review_show(self):
        self.need('the first station\'s runs', self.finished)
        self.ensure_page()
        self.assertFalse(self.find('#pending-section').is_displayed())
        self.assertFalse(self.find('#runs thead .review-col').is_displayed())
        # The lab's first account: from now on runs wait for review.
        added = subprocess.run(
            [ARGS.results, '--db', LAB.reviewer_url, 'user', 'add', 'root', '--role', 'admin',
             '--full-name', 'Root', '--new-password-fd', '0'],
            input=b'root-pw\n', env=LAB.env, cwd=LAB.dir, capture_output=True, timeout=60)
        self.assertEqual(added.returncode, 0, added.stderr.decode())
        section = self.find('#pending-section')
        self.wait('the runs waiting for review show', section.is_displayed, 15)
        waiting = {run['run_id'] for run in LAB.get_json('/api/pending')['runs']}
        self.assertIn(self.finished[1]['run_id'], waiting)
        self.wait('the page lists them', lambda: set(self.driver.execute_script(
            'return [...document.querySelectorAll("#pending-body tr")].map((r) => r.dataset.run)'))
            == waiting, 10)
        self.wait('the list shows each run\'s review state',
                  self.find('#runs thead .review-col').is_displayed, 10)
        self.assertEqual(self.driver.execute_script('return window.testMark'), 'still the same page')


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ('lab', 'run', 'sim', 'results'):
        parser.add_argument('--' + name, required=True)
    ARGS, rest = parser.parse_known_args()
    for name in ('lab', 'run', 'sim', 'results'):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
