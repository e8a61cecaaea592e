#if macro
import haxe.macro.Context;
import haxe.macro.Expr;

// Haxe makes its own boot class the movie's document, and that class is
// sealed: the HUD can only call methods the class really has. This build
// macro gives flash.Boot (which the boot class extends) the widget's entry
// points, each forwarding to the widget. Renamed with @:native, a parent movie
// built with Haxe keeps its own boot class apart from ours.
class EntryPoints {
	static final entries:Array<{name:String, args:Array<String>}> = [
		{name: "onCrosshairRefEnter", args: ["rows", "card"]},
		{name: "onCrosshairRefLeave", args: []},
		{name: "onQuickContainerEnter", args: ["rows", "card"]},
		{name: "onQuickContainerLeave", args: []},
		{name: "onModSettingChange", args: ["settings"]},
	];

	static final nativeName = "LanternwickBoot";

	public static function build():Array<Field> {
		var fields = Context.getBuildFields();
		var cls = Context.getLocalClass().get();
		// flash.Boot's module also holds RealBoot, which inherits these.
		if (cls.name != "Boot")
			return fields;
		var pos = Context.currentPos();
		cls.meta.add(":native", [macro $v{nativeName}], pos);
		// Boot's static initialiser adds Haxe's helpers to Array, String and
		// Date, which the game's HUD shares with us; the widget needs none.
		fields = [for (f in fields) if (f.name != "__init__") f];
		for (e in entries) {
			var args:Array<FunctionArg> = [for (a in e.args) {name: a, type: macro:Dynamic, opt: true, value: macro null}];
			// The player throws for arguments past the declared ones before the
			// method runs; a rest parameter takes whatever else comes.
			args.push({name: "more", type: macro:haxe.Rest<Dynamic>});
			var callArgs = [for (a in e.args) macro $i{a}];
			var name = e.name;
			fields.push({
				name: name,
				access: [APublic],
				pos: pos,
				kind: FFun({
					args: args,
					ret: macro:Void,
					// The widget catches its own errors; this is the last guard
					// that keeps any error inside the movie.
					expr: macro {
						try {
							var w = lanternwick.Widget.instance;
							if (w != null)
								w.$name($a{callArgs});
						} catch (e:Dynamic) {}
					}
				})
			});
		}
		return fields;
	}
}
#end
