package lanternwick;

import flash.display.DisplayObject;
import flash.display.DisplayObjectContainer;
import flash.display.MovieClip;
import flash.events.Event;

// The widget: three parts drawn from the cards and the settings the plugin
// sends. Nothing runs between calls; each call changes only what it must.
class Widget {
	public static var instance:Widget;

	var host:MovieClip;
	var settings = new Settings();
	var crosshairCard = new CardView("crosshairCard");
	var quickContainerCard = new CardView("quickContainerCard");
	var briefInfo = new BriefInfoView();
	var asked = false;
	var crosshairHidden = false;
	// The last line logged per entry point: the game repeats a call every
	// frame, and the same fault is logged once until a sound call comes.
	var lastLogged:Map<String, String> = new Map();

	public function new(host:MovieClip) {
		this.host = host;
		host.mouseEnabled = false;
		host.mouseChildren = false;
		host.addChild(crosshairCard);
		host.addChild(quickContainerCard);
		host.addChild(briefInfo);
		apply();
		// The plugin's object lives in the HUD movie, which is reachable only
		// once the Loader has put this movie into it.
		if (!askSettings())
			host.addEventListener(Event.ADDED_TO_STAGE, onAdded);
	}

	function onAdded(_):Void {
		host.removeEventListener(Event.ADDED_TO_STAGE, onAdded);
		askSettings();
	}

	// Every entry point: arguments of the wrong kind clear what the call would
	// have shown and leave one line in the Flash trace output; nothing throws
	// out into the HUD.
	public function onCrosshairRefEnter(rows:Dynamic, card:Dynamic):Void {
		try {
			var why = Card.problem(rows, card);
			if (why != null) {
				log("onCrosshairRefEnter", why + "; the crosshair card is cleared");
				dropCrosshairCard();
				return;
			}
			var c = Card.parse(rows, card);
			report("onCrosshairRefEnter", c);
			var changed = c.isEmpty() ? clearCard(crosshairCard) : crosshairCard.show(c);
			if (briefInfo.show(c))
				changed = true;
			if (changed)
				apply();
		} catch (e:Dynamic) {
			failed("onCrosshairRefEnter", e);
			dropCrosshairCard();
		}
	}

	public function onCrosshairRefLeave():Void {
		try {
			dropCrosshairCard();
		} catch (e:Dynamic) {
			failed("onCrosshairRefLeave", e);
		}
	}

	public function onQuickContainerEnter(rows:Dynamic, card:Dynamic):Void {
		try {
			var why = Card.problem(rows, card);
			if (why != null) {
				log("onQuickContainerEnter", why + "; the quick-container card is cleared");
				dropQuickContainerCard();
				return;
			}
			var c = Card.parse(rows, card);
			report("onQuickContainerEnter", c);
			if (c.isEmpty() ? clearCard(quickContainerCard) : quickContainerCard.show(c))
				apply();
		} catch (e:Dynamic) {
			failed("onQuickContainerEnter", e);
			dropQuickContainerCard();
		}
	}

	public function onQuickContainerLeave():Void {
		try {
			dropQuickContainerCard();
		} catch (e:Dynamic) {
			failed("onQuickContainerLeave", e);
		}
	}

	public function onModSettingChange(o:Dynamic):Void {
		try {
			if (!Card.isObject(o)) {
				log("onModSettingChange", "the settings are " + Card.kindOf(o) + ", not an object; they stay as they were");
				return;
			}
			var bad = settings.read(o);
			if (bad.length > 0)
				log("onModSettingChange", bad.join(", ") + " missing or of the wrong kind; kept as they were");
			else
				lastLogged.remove("onModSettingChange");
			apply();
		} catch (e:Dynamic) {
			failed("onModSettingChange", e);
		}
	}

	function dropCrosshairCard():Void {
		var a = clearCard(crosshairCard);
		var b = briefInfo.hasInfo();
		briefInfo.clear();
		if (a || b)
			apply();
	}

	function dropQuickContainerCard():Void {
		if (clearCard(quickContainerCard))
			apply();
	}

	// What was wrong with a card that could still be read, in one line.
	function report(entry:String, c:Card):Void {
		var faults = [];
		if (!c.typed)
			faults.push("the card has no type");
		if (c.dropped > 0)
			faults.push(c.dropped + " rows are not objects and are left out");
		if (faults.length > 0)
			log(entry, faults.join("; "));
		else
			lastLogged.remove(entry);
	}

	function failed(entry:String, e:Dynamic):Void {
		log(entry, Std.string(e));
	}

	function log(entry:String, text:String):Void {
		if (lastLogged.get(entry) == text)
			return;
		lastLogged.set(entry, text);
		try {
			flash.Lib.trace("Lanternwick: " + entry + ": " + text);
		} catch (e:Dynamic) {}
	}

	static function clearCard(v:CardView):Bool {
		var had = v.hasCard();
		v.clear();
		return had;
	}

	// The quick-container card and the crosshair card share their horizontal
	// point; while the quick container shows a card the crosshair's card and
	// brief line (the container's, if anything) are hidden, so nothing overlaps.
	function apply():Void {
		var s = settings;
		var quickShown = s.quickContainerCardVisible && quickContainerCard.hasCard();
		crosshairCard.place(s.crosshairCardX, s.crosshairCardY, s.crosshairCardScale, s.crosshairCardAlpha, s.specialItemIconVisible);
		crosshairCard.visible = s.crosshairCardVisible && crosshairCard.hasCard() && !quickShown;
		quickContainerCard.place(s.quickContainerCardX, Style.QUICK_CONTAINER_Y, s.quickContainerCardScale, s.quickContainerCardAlpha,
			s.specialItemIconVisible);
		quickContainerCard.visible = quickShown;
		briefInfo.place(s.briefItemInfoX, s.briefItemInfoY, s.briefItemInfoScale);
		briefInfo.visible = s.briefItemInfoVisible && briefInfo.hasInfo() && !quickShown;
		applyCrosshair();
	}

	// The game's crosshair is the HUD's, not ours: it is hidden only while the
	// setting asks for that, and given back once.
	function applyCrosshair():Void {
		var want = !settings.showCrosshair;
		if (want == crosshairHidden)
			return;
		var cross = hudCrosshair();
		if (cross == null)
			return;
		cross.visible = !want;
		crosshairHidden = want;
	}

	function hudRoot():Dynamic {
		try {
			var loader:DisplayObjectContainer = host.parent;
			if (loader == null || loader.parent == null)
				return null;
			return loader.parent.root;
		} catch (e:Dynamic) {
			return null;
		}
	}

	function hudCrosshair():DisplayObject {
		try {
			var root:Dynamic = hudRoot();
			if (root == null || root.CenterGroup_mc == null)
				return null;
			return root.CenterGroup_mc.HUDCrosshair_mc;
		} catch (e:Dynamic) {
			return null;
		}
	}

	// F4SE puts the plugin's object at root.f4se.plugins.Lanternwick of the
	// HUD movie. Outside the game it is missing and the defaults stand.
	function plugin():Dynamic {
		try {
			var root:Dynamic = hudRoot();
			if (root == null || root.f4se == null || root.f4se.plugins == null)
				return null;
			return root.f4se.plugins.Lanternwick;
		} catch (e:Dynamic) {
			return null;
		}
	}

	function askSettings():Bool {
		if (asked)
			return true;
		if (hudRoot() == null)
			return false;
		asked = true;
		var p = plugin();
		if (p == null || p.getModSettings == null)
			return true;
		try {
			var o:Dynamic = p.getModSettings();
			onModSettingChange(o);
		} catch (e:Dynamic) {}
		return true;
	}
}
